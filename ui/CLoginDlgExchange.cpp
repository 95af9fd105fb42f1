// The log-in dialog's OK: the log-in exchange, run off the user-interface thread as one blocking
// step, and exactly one message box for its outcome. The dialog ends on every path.
//
// The fields are read once, when OK is chosen: that address and password go on the wire, and after
// a success the same values (and the save flag as it stood then) are what the program keeps. The
// dialog ends without reading its controls again, whatever they show by then.
#include "CLoginDlg.h"

#include "LoginReports.h"
#include "ResourceIds.h"
#include "framework/BlockingStep.h"
#include "framework/DataExchange.h"
#include "pop3/LoginExchange.h"
#include "pop3/ServerAddress.h"

void CLoginDlg::ShowOutcome(LoginOutcome outcome) {
    const LoginReport& report = ReportOf(outcome);
    LoadMessageText(m_msgText, report.body);
    LoadMessageText(m_msgCaption, report.caption);
    MessageBoxA(m_msgText, m_msgCaption, MB_OK);
}

void CLoginDlg::EndFailed(LoginOutcome outcome) {
    ShowOutcome(outcome);
    m_loggedIn = 0;
    EndDialog(IDOK);
}

void CLoginDlg::OnOK() {
    m_passwordEdit.GetWindowTextA(m_password);
    m_emailEdit.GetWindowTextA(m_email);
    CDataExchange readFlag(this, TRUE);
    DDX_Check(&readFlag, IDC_SAVE_PASSWORD, m_savePassword);
    m_loggedIn = 1;

    // The exchange, and with it the connection, lasts until the outcome has been shown.
    CLoginExchange exchange(m_replyWaitSeconds);
    const auto server = LoginServer();
    RunBlockingStep(*this, [&] {
        exchange.Run(server, m_email.Bytes(), m_password.Bytes());
        return 0;
    });
    using Step = CLoginExchange::Step;
    const auto result = [&](Step step) { return exchange.Result(step); };

    // An address or password that cannot go on the wire is a wrong log-in; nothing was sent.
    if (exchange.Refused()) {
        EndFailed(LoginOutcome::kBadLogin);
        return;
    }
    if (!exchange.Succeeded(Step::kConnect)) {
        EndFailed(LoginOutcome::kNoConnection);
        return;
    }
    if (CheckStep(result(Step::kGreeting)))
        return;
    // TLS that did not start after the greeting: there is no connection to log in on.
    if (exchange.TlsFailed()) {
        EndFailed(LoginOutcome::kNoConnection);
        return;
    }
    if (CheckStep(result(Step::kSendUser)) || CheckStep(result(Step::kUserReply)) ||
        CheckStep(result(Step::kSendPass)))
        return;
    if (!exchange.Succeeded(Step::kPassReply)) {
        EndFailed(LoginOutcome::kBadLogin);
        return;
    }
    if (CheckStep(result(Step::kSendQuit)) || CheckStep(result(Step::kQuitReply)))
        return;

    m_loggedIn = 1;
    ShowOutcome(LoginOutcome::kLoggedIn);
    EndDialog(IDOK);
}

int CLoginDlg::CheckStep(int nResult) {
    if (nResult > 0)
        return 0;
    EndFailed(LoginOutcome::kCommError);
    return 1;
}

int CLoginDlg::IsLoggedIn() {
    return m_loggedIn;
}
