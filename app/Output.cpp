/*
 * Writes single lines, with a priority in front on the journal's stream, and settles the exit
 * status by whether the output got through.
 */
#include "Output.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sysexits.h>

void WriteLine(std::FILE* stream, LinePriority priority, std::string_view line) {
    std::string text;
    if (IsJournalStream(stream))
        text.append("<").append(std::to_string(static_cast<int>(priority))).append(">");
    text.append(line).append("\n");
    std::fwrite(text.data(), 1, text.size(), stream);
}

int FinishWriting(std::FILE* out, std::FILE* err, int status) {
    const bool failed = std::fflush(out) != 0 || std::ferror(out) != 0;
    if (!failed)
        return status;
    const int reason = errno != 0 ? errno : EIO; // what the failed write or flush left
    // When both are the same stream, the report would go to the one that has just failed.
    if (out != err)
        std::fprintf(err, "brevikon: write error: %s\n", std::strerror(reason));
    return status == EX_OK ? EX_IOERR : status;
}
