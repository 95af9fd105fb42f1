// The command `brevikon` on POSIX systems. It answers --help, --version and a command line it
// refuses itself, and loads nothing that only the other work needs: it hands its command line
// over by exec to brevikon-batch for --batch (app/BatchProgramPosix.cpp), which brings libsecret
// and libsodium, and to brevikon-dialog for the dialog (app/main.cpp), which brings wxWidgets and
// GTK. Each is the one beside this program's own file where there is one (a build tree), else the
// one the package installs in its private directory, found from this program's directory
// (../libexec/brevikon/).
#include "app/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The path of the program `name` that this command starts; empty where this program's own file
// cannot be told.
std::string HelperProgram(const char* name) {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    std::string directory(self, static_cast<std::size_t>(length));
    directory.erase(directory.rfind('/') + 1);
    const std::string beside = directory + name;
    if (::access(beside.c_str(), X_OK) == 0)
        return beside;
    return directory + BREVIKON_LIBEXEC_FROM_COMMAND + name; // CMakeLists.txt
}

} // namespace

int main(int argc, char** argv) {
    const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                                 argc > 1 ? static_cast<size_t>(argc - 1) : 0);
    const CommandLine line = ReadOptionsBeforeToolkit(arguments);
    if (line.action != CommandLine::Action::Batch) {
        const int answered = Answer(line, stdout, stderr);
        if (answered != kGoOn)
            return answered;
    }
    // The program started reads the same command line again; argv[0] stays the command's.
    const std::string program = HelperProgram(
        line.action == CommandLine::Action::Batch ? "brevikon-batch" : "brevikon-dialog");
    if (!program.empty())
        ::execv(program.c_str(), argv);
    std::fprintf(stderr, "%s: cannot start %s: %s\n", kCommandName, program.c_str(),
                 std::strerror(errno));
    return EXIT_FAILURE;
}
