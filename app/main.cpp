// The program's entry: the start-up of a windowed program. Static initialisation constructs the
// one application object; the framework's main routine then runs its InitInstance.
//
// The command line is read in two steps (app/CommandLine.h): --help, --version and --batch are
// answered before the toolkit starts, so that they need no display; what is left once GTK has
// taken its own options is refused before any window opens.
#include "app/BatchLogIn.h"
#include "app/CLoginApp.h"
#include "app/CommandLine.h"
#include "app/Output.h"
#include "app/ParentConsole.h"
#include "settings/Secrets.h"

#include <cstdio>

namespace {

// The name of the program's desktop entry (data/com.example.veldra.Brevikon.desktop): the windows
// carry it, so that the desktop finds the entry that launched them.
constexpr const char* kDesktopId = "com.example.veldra.Brevikon";

int CheckLeftover(std::span<const char* const> arguments) {
    const CommandLine leftover = ReadLeftoverArguments(arguments);
    if (leftover.action != CommandLine::Action::Run)
        UseParentConsole();
    return Answer(leftover, stdout, stderr);
}

} // namespace

CLoginApp theApp;

int main(int argc, char** argv) {
    const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                                 argc > 1 ? static_cast<size_t>(argc - 1) : 0);
    const CommandLine line = ReadOptionsBeforeToolkit(arguments);
    if (line.action != CommandLine::Action::Run)
        UseParentConsole(); // a line to write: the console's, where the program has none
    if (line.action == CommandLine::Action::Batch) {
        ForbidCoreDumps();
        IgnoreBrokenPipes();
        HoldClosedStandardStreams();
        return RunBatchLogIn(theApp, stdout, stderr);
    }
    const int answered = Answer(line, stdout, stderr);
    if (answered != kGoOn)
        return answered;
    WinMainOptions options;
    options.commandName = kCommandName;
    options.programName = kDesktopId;
    options.checkArguments = CheckLeftover;
    return AfxWinMain(argc, argv, options);
}
