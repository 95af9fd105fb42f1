// One run of the tool, from the socket start-up checks to the end of the dialog.
#include "app/CLoginApp.h"
#include "framework/Sockets.h"
#include "tests/support/ExpectedTexts.h"
#include "tests/support/GuiTest.h"
#include "ui/ResourceIds.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>

namespace {

using namespace expected_text;

// Drives InitInstance directly, without a server: the runs end either at a failed socket start or
// with Cancel. The recorder notes the boxes and dialogs, and the hook decides which socket start
// fails.
class StartUp : public testing::Test {
protected:
    // The hook refers to a counter local to the test, so it must not outlast it.
    void TearDown() override { winsock::testing::SetStartupHook(nullptr); }
    ModalRecorder recorder;
};

TEST_F(StartUp, AFailedSocketStartShowsItsOneBoxAndEndsBeforeTheDialog) {
    struct Case {
        int failingStart;
        const char* body;
    };
    const Case cases[] = {
        {1, kSocketsFailed},
        {2, kSocketsFailedGerman},
    };
    for (const Case& c : cases) {
        int starts = 0;
        // For 2, the first start passes (1 != 2) and the second fails (2 != 2), which leads to the
        // German text.
        winsock::testing::SetStartupHook([&] { return ++starts != c.failingStart; });
        recorder.boxes.clear();
        // Reset by hand, as both cases share one recorder.
        recorder.dialogsShown = 0;

        CLoginApp app;
        EXPECT_FALSE(app.InitInstance());

        EXPECT_EQ(starts, c.failingStart) << "no further start is attempted";
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].body, U8(c.body));
        EXPECT_EQ(recorder.boxes[0].caption, "Brevikon");
        EXPECT_EQ(recorder.dialogsShown, 0);
        EXPECT_EQ(app.m_pMainWnd, nullptr);
    }
}

TEST_F(StartUp, TheDialogOpensWithTheDefaultsAndCancelEndsTheRunQuietly) {
    CLoginApp app;
    bool checked = false;
    // Neither text is empty, so a callback that never ran fails the checks below.
    wxString email = "unset", password = "unset";
    recorder.onDialog = [&](wxDialog& dialog) {
        email = GetText(dialog, IDC_EMAIL);
        password = GetText(dialog, IDC_PASSWORD);
        checked = dynamic_cast<wxCheckBox*>(dialog.FindWindow(IDC_SAVE_PASSWORD))->IsChecked();
        // Set only while the dialog is up; after the run it is null again.
        EXPECT_NE(app.m_pMainWnd, nullptr);
        Click(dialog, IDCANCEL);
    };
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(recorder.dialogsShown, 1);
    EXPECT_TRUE(email.empty());
    EXPECT_TRUE(password.empty());
    EXPECT_TRUE(checked) << "\"Save Password\" starts ticked";
    EXPECT_TRUE(recorder.boxes.empty()) << "nothing is shown after the dialog";
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

} // namespace
