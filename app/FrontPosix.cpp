// The command `brevikon` on POSIX systems. It answers --help, --version, a command line it
// refuses itself and --batch (app/BatchLogIn.h), and loads nothing that only the dialog needs:
// it hands the dialog over by exec to brevikon-dialog (app/main.cpp), which brings wxWidgets and
// GTK. Nor does it link libsecret: --batch loads the keyring's module (settings/KeyringModule.h)
// only where the stored password's key is kept in the keyring. The dialog program and the module
// are the ones beside this program's own file where they are there (a build tree), else the ones
// the package installs in its private directory, found from this program's directory
// (../libexec/brevikon/).
#include "app/BatchLogIn.h"
#include "app/CommandLine.h"
#include "app/LoginSettings.h"
#include "app/Output.h"
#include "settings/KeyringModule.h"
#include "settings/Secrets.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The path of the file `name` that this command uses, beside it or in the package's private
// directory; empty where this program's own file cannot be told.
std::string PrivateFile(const char* name) {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    std::string directory(self, static_cast<std::size_t>(length));
    directory.erase(directory.rfind('/') + 1);
    const std::string beside = directory + name;
    if (::access(beside.c_str(), F_OK) == 0)
        return beside;
    return directory + BREVIKON_LIBEXEC_FROM_COMMAND + name; // CMakeLists.txt
}

int RunBatch() {
    ForbidCoreDumps();
    IgnoreBrokenPipes();
    HoldClosedStandardStreams();
    UseKeyringModule(PrivateFile("brevikon-keyring.so"));
    LoginSettings settings;
    return RunBatchLogIn(settings, stdout, stderr);
}

} // namespace

int main(int argc, char** argv) {
    const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                                 argc > 1 ? static_cast<size_t>(argc - 1) : 0);
    const CommandLine line = ReadOptionsBeforeToolkit(arguments);
    if (line.action == CommandLine::Action::Batch)
        return RunBatch();
    const int answered = Answer(line, stdout, stderr);
    if (answered != kGoOn)
        return answered;
    // The dialog program reads the same command line again; argv[0] stays the command's.
    const std::string program = PrivateFile("brevikon-dialog");
    if (!program.empty())
        ::execv(program.c_str(), argv);
    std::fprintf(stderr, "%s: cannot start %s: %s\n", kCommandName, program.c_str(),
                 std::strerror(errno));
    return EXIT_FAILURE;
}
