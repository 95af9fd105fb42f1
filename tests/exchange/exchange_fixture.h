// Runs the log-in exchange the way a user does: the real log-in dialog on the display, OK
// clicked, the server a scripted peer on loopback, every message box recorded.
#pragma once

#include "framework/StringTable.h"
#include "pop3/LoginExchange.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScriptedPop3Peer.h"
#include "ui/CLoginDlg.h"
#include "ui/MessageTexts.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

class Exchange : public testing::Test {
protected:
    // The scripted servers' limit of each step, in place of the program's 20 seconds.
    static constexpr int kReplyWait = 1;

    void SetUp() override { SetStringTable(MessageTextTable()); }
    void TearDown() override { unsetenv("BREVIKON_SERVER"); }

    static void UseServer(const std::string& server) {
        setenv("BREVIKON_SERVER", server.c_str(), 1);
    }
    static void UsePeer(const pop3test::ScriptedPop3Peer& peer) {
        UseServer("127.0.0.1:" + std::to_string(peer.Port()));
    }

    // Logs in with that address and password through the dialog's OK, with the scripted servers'
    // limit; returns DoModal's result.
    INT_PTR LogIn(CLoginDlg& dialog, const char* email, const char* password) {
        dialog.m_replyWaitSeconds = kReplyWait;
        dialog.m_email = email;
        dialog.m_password = password;
        dialog.m_savePassword = 1;
        return RunDialog(recorder, dialog, [](wxDialog& window) { Click(window, IDOK); });
    }

    ModalRecorder recorder;
};
