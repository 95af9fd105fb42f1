// The command `brevikon` on POSIX systems. What needs no window it does itself, without loading
// a window library: --help, --version, a command line it refuses, and the batch log-in
// (app/CommandLine.h, app/BatchLogIn.h). For the dialog it hands its command line over to the
// dialog program, brevikon-dialog (app/main.cpp), which brings wxWidgets and GTK: the one beside
// this program's own file where there is one (a build tree), else the one the package installs
// in its private directory, found from this program's directory (../libexec/brevikon/).
#include "app/BatchLogIn.h"
#include "app/CommandLine.h"
#include "app/LoginSettings.h"
#include "app/Output.h"
#include "settings/Secrets.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kDialogName = "brevikon-dialog";

// The dialog program's path; empty where this program's own file cannot be told.
std::string DialogProgram() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    std::string directory(self, static_cast<std::size_t>(length));
    directory.erase(directory.rfind('/') + 1);
    const std::string beside = directory + kDialogName;
    if (::access(beside.c_str(), X_OK) == 0)
        return beside;
    return directory + BREVIKON_DIALOG_FROM_COMMAND; // CMakeLists.txt
}

} // namespace

int main(int argc, char** argv) {
    const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                                 argc > 1 ? static_cast<size_t>(argc - 1) : 0);
    const CommandLine line = ReadOptionsBeforeToolkit(arguments);
    if (line.action == CommandLine::Action::Batch) {
        ForbidCoreDumps();
        IgnoreBrokenPipes();
        HoldClosedStandardStreams();
        LoginSettings settings;
        return RunBatchLogIn(settings, stdout, stderr);
    }
    const int answered = Answer(line, stdout, stderr);
    if (answered != kGoOn)
        return answered;
    // The dialog program reads the same command line again; argv[0] stays the command's.
    const std::string dialog = DialogProgram();
    if (!dialog.empty())
        ::execv(dialog.c_str(), argv);
    std::fprintf(stderr, "%s: cannot start %s: %s\n", kCommandName, dialog.c_str(),
                 std::strerror(errno));
    return EXIT_FAILURE;
}
