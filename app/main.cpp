// The program's entry: the start-up of a windowed program. Static initialisation constructs the
// one application object; the framework's main routine then runs its InitInstance.
//
// The command line comes first (app/Command.h): --help, --version and --batch are answered, and
// what nobody takes is refused, before the toolkit starts, so that none of them needs a display;
// what GTK could not take after all is refused once it has started, before any window opens.
#include "app/CLoginApp.h"
#include "app/Command.h"
#include "app/CommandLine.h"

namespace {

// The name of the program's desktop entry, the build's BREVIKON_APP_ID: the windows carry it, so
// that the desktop finds the entry that launched them.
constexpr const char* kDesktopId = BREVIKON_APP_ID;
// The program's name as people read it, the desktop entry's Name.
constexpr const char* kDisplayName = "VELDRA Brevikon";

} // namespace

CLoginApp theApp;

int main(int argc, char** argv) {
    const int answered = RunCommand(argc, argv);
    if (answered != kGoOn)
        return answered;
    WinMainOptions options;
    options.commandName = kCommandName;
    options.programName = kDesktopId;
    options.displayName = kDisplayName;
    options.checkArguments = CheckLeftoverArguments;
    return AfxWinMain(argc, argv, options);
}
