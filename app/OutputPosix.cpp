/*
 * Readies signals and descriptors on POSIX systems and recognises the journal's stream.
 */
#include "Output.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

void HoldClosedStandardStreams() {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open takes the lowest free number, usually fd itself; with standard input closed too it
        // gets 0, and dup2 then fills fd.
        const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

bool IsJournalStream(std::FILE* stream) {
    const char* value = std::getenv("JOURNAL_STREAM");
    if (value == nullptr)
        return false;
    char* end = nullptr;
    // strtoull reports overflow through errno alone. "8:1234" splits into device 8 and inode 1234;
    // a missing number or trailing text means no match.
    errno = 0;
    const unsigned long long device = std::strtoull(value, &end, 10);
    if (end == value || *end != ':' || errno != 0)
        return false;
    const char* inodeText = end + 1;
    const unsigned long long inode = std::strtoull(inodeText, &end, 10);
    if (end == inodeText || *end != '\0' || errno != 0)
        return false;
    struct stat st;
    return ::fstat(::fileno(stream), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}
