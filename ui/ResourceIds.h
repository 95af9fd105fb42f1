// Resource identifiers of the dialogs, their controls and the program's pictures.
#pragma once

constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDD_LOGIN_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDB_LOGO = 129;
// The logo drawn at twice the pixels, for a screen at scale 2.
constexpr int IDB_LOGO_2X = 130;
constexpr int IDC_EMAIL = 1000;
constexpr int IDC_PASSWORD = 1001;
constexpr int IDC_SAVE_PASSWORD = 1002;
constexpr unsigned IDM_ABOUTBOX = 0x0010;
