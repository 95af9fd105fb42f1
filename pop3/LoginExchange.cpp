// The log-in exchange: what the log-in dialog's OK runs. Greeting, USER with the address, PASS
// with the password, QUIT, each answered by a line with "+OK"; exactly one message box reports
// the outcome, and the dialog ends on every path.
#include "LoginExchange.h"

#include "CPop3Connection.h"
#include "ServerAddress.h"
#include "app/MessageTexts.h"
#include "framework/BlockingStep.h"
#include "ui/CLoginDlg.h"

#include <cstring>
#include <string>

namespace {

int g_replyWaitSeconds = kReplyWaitSeconds;

// A byte that ends a line on the wire would smuggle a command of its own into the exchange.
bool HoldsLineBreak(const CString& text) {
    return text.Bytes().find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

} // namespace

void login_exchange_testing::SetReplyWaitSeconds(int seconds) {
    g_replyWaitSeconds = seconds > 0 ? seconds : kReplyWaitSeconds;
}

void CLoginDlg::ShowOutcome(UINT body, UINT caption) {
    LoadMessageText(m_msgText, body);
    LoadMessageText(m_msgCaption, caption);
    MessageBoxA(m_msgText, m_msgCaption, MB_OK);
}

void CLoginDlg::EndFailed(UINT body, UINT caption) {
    ShowOutcome(body, caption);
    m_loggedIn = 0;
    CDialog::OnOK();
}

void CLoginDlg::OnOK() {
    m_passwordEdit.GetWindowTextA(m_password);
    m_emailEdit.GetWindowTextA(m_email);
    m_loggedIn = 1;

    if (HoldsLineBreak(m_email) || HoldsLineBreak(m_password)) {
        EndFailed(IDS_BAD_LOGIN, IDS_CHECK_LOGIN);
        return;
    }

    CPop3Connection connection;
    // Each blocking step runs off the user-interface thread; the window stays alive meanwhile.
    auto run = [this](auto step) { return RunBlockingStep(*this, step); };
    auto waitForReply = [&] {
        return run([&] { return connection.WaitFor(kReplyMarker, g_replyWaitSeconds); });
    };
    auto send = [&](const std::string& line) {
        return run([&] { return connection.SendLine(line.c_str()); });
    };

    const auto server = LoginServer();
    const int connected =
        server ? run([&] { return connection.Connect(server->host.c_str(), server->port); }) : -1;
    if (connected != 0) {
        EndFailed(IDS_NET_ERROR, IDS_NO_CONNECTION);
        return;
    }

    if (CheckStep(waitForReply()))
        return;
    if (CheckStep(send("USER " + m_email.Bytes())))
        return;
    if (CheckStep(waitForReply()))
        return;
    std::string passCommand = "PASS " + m_password.Bytes();
    const int passSent = send(passCommand);
    explicit_bzero(passCommand.data(), passCommand.size());
    if (CheckStep(passSent))
        return;
    if (waitForReply() == 0) {
        EndFailed(IDS_BAD_LOGIN, IDS_CHECK_LOGIN);
        return;
    }
    if (CheckStep(send("QUIT")))
        return;
    if (CheckStep(waitForReply()))
        return;

    m_loggedIn = 1;
    ShowOutcome(IDS_LOGGED_IN, IDS_SUCCESS);
    CDialog::OnOK();
}

int CLoginDlg::CheckStep(int nResult) {
    if (nResult > 0)
        return 0;
    EndFailed(IDS_NET_ERROR, IDS_COMM_ERROR);
    return 1;
}

int CLoginDlg::IsLoggedIn() {
    return m_loggedIn;
}
