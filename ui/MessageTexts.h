// The numbered message texts of the program's string table, and their loader.
#pragma once

#include "framework/CString.h"

#include <span>

struct StringResource;

constexpr UINT IDS_ABOUTBOX = 101;
constexpr UINT IDS_SOCKETS_INIT_FAILED_DE = 103;
constexpr UINT IDP_SOCKETS_INIT_FAILED = 104;
constexpr UINT IDS_NET_ERROR = 107;
constexpr UINT IDS_NO_CONNECTION = 108;
constexpr UINT IDS_COMM_ERROR = 109;
constexpr UINT IDS_BAD_LOGIN = 110;
constexpr UINT IDS_CHECK_LOGIN = 111;
constexpr UINT IDS_SUCCESS = 112;
constexpr UINT IDS_LOGGED_IN = 113;

// The program's own table (German, Windows-1252), as the application installs it.
std::span<const StringResource> MessageTextTable();

// Loads message text `nTextID` into `rText`, whose earlier content is discarded. Returns the
// length of the text in bytes; 0, with `rText` empty, when the table has no such text.
int LoadMessageText(CString& rText, UINT nTextID);
