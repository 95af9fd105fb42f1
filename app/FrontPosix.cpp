// The command `brevikon` on POSIX systems. It reads the command line as the windowed program does
// (app/Command.h), --batch included, and loads nothing that only the dialog needs: it hands the
// dialog over by exec to brevikon-dialog (app/main.cpp), which brings wxWidgets and GTK. The
// dialog program is the one beside this program's own file where it is there (a build tree),
// else the one the package installs in its private directory, found from this program's
// directory (../libexec/brevikon/).
#include "app/Command.h"
#include "app/CommandLine.h"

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

} // namespace

int main(int argc, char** argv) {
    const int answered = RunCommand(argc, argv);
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
