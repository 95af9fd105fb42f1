#include "Output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

void HoldClosedStandardStreams() {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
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

void WriteLine(std::FILE* stream, LinePriority priority, std::string_view line) {
    std::string text;
    if (IsJournalStream(stream))
        text = "<" + std::to_string(static_cast<int>(priority)) + ">";
    text.append(line).append("\n");
    std::fwrite(text.data(), 1, text.size(), stream);
}

int FinishWriting(std::FILE* out, std::FILE* err, int status) {
    const bool failed = std::fflush(out) != 0 || std::ferror(out) != 0;
    if (!failed)
        return status;
    const int reason = errno != 0 ? errno : EIO; // what the failed write or flush left
    if (out != err)
        std::fprintf(err, "brevikon: write error: %s\n", std::strerror(reason));
    return status == EX_OK ? EX_IOERR : status;
}
