// The real log-in: the dialog against a real Dovecot on loopback.
#include "exchange_fixture.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/ExpectedTexts.h"
#include "ui/ResourceIds.h"

using pop3test::DovecotServer;

namespace {

using namespace expected_text;

class DovecotLogIn : public Exchange {
protected:
    void SetUp() override {
        Exchange::SetUp();
        DovecotServer& server = DovecotServer::Shared();
        ASSERT_TRUE(server.IsRunning()) << server.Error();
        UseServer(server.Host() + ":" + std::to_string(server.Port()));
    }

    // Types address and password into the fields, as a user does, and clicks OK. The dialog keeps
    // the program's own reply wait, not the scripted peers' short one: Dovecot's log-in and QUIT
    // write to disk, which on a busy machine can take more than a second.
    INT_PTR Type(CLoginDlg& dialog, const char* emailUtf8, const char* passwordUtf8) {
        return RunDialog(recorder, dialog, [=](wxDialog& window) {
            SetText(window, IDC_EMAIL, U8(emailUtf8));
            SetText(window, IDC_PASSWORD, U8(passwordUtf8));
            Click(window, IDOK);
        });
    }
};

TEST_F(DovecotLogIn, TheRightPasswordLogsIn) {
    struct Case {
        const char* email;
        const char* password;
    };
    // The second password holds umlauts: it reaches the server as Windows-1252 bytes.
    const Case cases[] = {{"kunde@veldra.example", "Sommer-2024"},
                          {"mueller@veldra.example", "Käse-Brötchen"}};
    for (const Case& c : cases) {
        recorder.boxes.clear();
        CLoginDlg dialog;
        EXPECT_EQ(Type(dialog, c.email, c.password), IDOK);
        ASSERT_EQ(recorder.boxes.size(), 1u) << c.email;
        EXPECT_EQ(recorder.boxes[0].body, U8(kLoggedIn));
        EXPECT_EQ(recorder.boxes[0].caption, kSuccess);
        EXPECT_EQ(dialog.IsLoggedIn(), 1);
        EXPECT_EQ(dialog.m_email.Bytes(), std::string(c.email));
    }
}

TEST_F(DovecotLogIn, AWrongPasswordOrUnknownUserIsReportedAsABadLogIn) {
    struct Case {
        const char* email;
        const char* password;
    };
    const Case cases[] = {{"kunde@veldra.example", "Winter-2024"},
                          {"niemand@veldra.example", "Sommer-2024"},
                          {"mueller@veldra.example", "Kase-Brotchen"}};
    for (const Case& c : cases) {
        recorder.boxes.clear();
        CLoginDlg dialog;
        EXPECT_EQ(Type(dialog, c.email, c.password), IDOK);
        ASSERT_EQ(recorder.boxes.size(), 1u) << c.email;
        EXPECT_EQ(recorder.boxes[0].body, U8(kBadLogin));
        EXPECT_EQ(recorder.boxes[0].caption, U8(kCheckLogin));
        EXPECT_EQ(dialog.IsLoggedIn(), 0);
    }
}

} // namespace
