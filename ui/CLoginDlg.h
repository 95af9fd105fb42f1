// CLoginDlg: the log-in dialog and main window. The user enters the e-mail address and the
// mailbox password, decides whether the password is to be remembered, and logs in with OK.
//
// OnOK, CheckStep, IsLoggedIn and the outcome's box are in CLoginDlgExchange.cpp.
#pragma once

#include "framework/CDialog.h"
#include "framework/CString.h"
#include "pop3/ReplyWait.h"

#include <functional>

extern const DialogTemplate kLoginDialogTemplate;

enum class LoginOutcome;

class CLoginDlg : public CDialog {
public:
    explicit CLoginDlg(CWnd* pParent = nullptr);
    ~CLoginDlg() override;

    // The outcome of the log-in exchange that OK ran: non-zero for success.
    int IsLoggedIn();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void MessageMap(wxWindow& window) override;

    // The system menu's About entry opens the About box; everything else goes to the default.
    void OnSysCommand(UINT nID, LPARAM lParam);
    // The minimized window draws its icon centred; otherwise the dialog paints as usual.
    void OnPaint();
    // The icon shown while the minimized window is dragged.
    HCURSOR OnQueryDragIcon();

    // Judges one step of the exchange: 0 when it succeeded; 1 when it failed, the failure has
    // been reported and the dialog told to end.
    int CheckStep(int nResult);

private:
    // Loads the body and caption of `outcome` (LoginReports.h) into m_msgText and m_msgCaption
    // and shows them in the one message box of the exchange.
    void ShowOutcome(LoginOutcome outcome);
    // Reports the failed log-in `outcome` and tells the dialog to end.
    void EndFailed(LoginOutcome outcome);

    CEdit m_passwordEdit;
    CEdit m_emailEdit;

public:
    CString m_email;
    CString m_password;
    int m_savePassword;
    // If set, runs once the window stands, just before the controls are filled from the three
    // members above: where these are read while the window is built, they are handed over here.
    std::function<void()> m_beforeFill;
    // How long OK's log-in waits for each reply of the server (and to connect and to send).
    int m_replyWaitSeconds = kReplyWaitSeconds;

private:
    HICON m_hIcon;
    CString m_msgText;
    CString m_msgCaption;
    int m_loggedIn = 0;
};
