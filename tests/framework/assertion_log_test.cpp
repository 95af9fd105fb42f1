// The toolkit's failed assertions and its errors in the program as it starts the toolkit
// (AfxWinMain): a line each on standard error, and the program goes on. wxWidgets' own handler
// asks in a box instead, and stops the process at a breakpoint instruction where a second
// assertion fails while the first is asked about; its errors, too, it would show in a box.
#include "framework/WinMain.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

namespace {

bool g_never = false;

// The toolkit started as AfxWinMain starts it; then assertions on the main thread and on
// another one, and the run goes on to its end.
[[noreturn]] void FailAssertionsAndEnd() {
    wxApp::SetInstance(NewFrameworkApp("brevikon"));
    char name[] = "brevikon";
    char* argv[] = {name, nullptr};
    int argc = 1;
    if (!wxEntryStart(argc, argv))
        std::_Exit(2);
    wxASSERT_MSG(g_never, "on the main thread");
    std::thread([] { wxASSERT_MSG(g_never, "on another thread"); }).join();
    wxFAIL_MSG("once more on the main thread");
    wxLogSysError("the system would not make the window");
    wxLog::FlushActive();
    wxEntryCleanup();
    std::exit(0);
}

TEST(AssertionLog, AFailedAssertionIsALineOnStandardErrorAndTheProgramGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const lines[] = {
        "brevikon: toolkit assertion \"g_never\" failed in .*: on the main thread\n",
        "brevikon: toolkit assertion \"g_never\" failed in .*: on another thread \\[not on the "
        "main thread\\]\n",
        "brevikon: toolkit assertion .* failed in .*: once more on the main thread\n",
        "brevikon: toolkit: Error: the system would not make the window \\(error ",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EXIT(FailAssertionsAndEnd(), testing::ExitedWithCode(0), line);
    }
}

} // namespace
