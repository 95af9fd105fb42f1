#include "CAboutDlg.h"

#include "ResourceIds.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

constexpr ControlTemplate kControls[] = {
    {ControlKind::Static, -1, "pop3, Version 1.0", 22, 13, 119, 8,
     kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP},
    {ControlKind::PushButton, IDOK, "OK", 178, 7, 32, 14,
     kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
};

} // namespace

const DialogTemplate kAboutDialogTemplate = {
    IDD_ABOUTBOX,
    "Info \xFC"
    "ber VELDRA Brevikon",
    217,
    55,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    kControls,
};

// Without a parent of its own the box belongs to the application's main window.
CAboutDlg::CAboutDlg() : CDialog(kAboutDialogTemplate, nullptr) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* /*pDX*/) {}
