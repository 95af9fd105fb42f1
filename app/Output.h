// The program's lines on standard output and standard error, written so that none is lost in
// silence: a line that cannot be written is reported and ends the program with EX_IOERR, and
// where the stream is the systemd journal each line carries its priority.
#pragma once

#include "framework/LinePriority.h"

#include <cstdio>
#include <string_view>

// A reader that has gone is a failed write, reported as such, not a silent end: SIGPIPE is
// ignored (Windows sends no such signal).
void IgnoreBrokenPipes();

// Keeps the numbers of a closed standard output or standard error taken: each gets a descriptor
// on /dev/null that refuses writes (EBADF, as the closed one did), so that no file or socket the
// program opens later takes the number and receives the program's lines.
void HoldClosedStandardStreams();

// Whether `stream` is the journal's stream: JOURNAL_STREAM, which systemd sets for a service
// whose output goes to the journal, names its device and inode.
bool IsJournalStream(std::FILE* stream);

// Writes `line` and a line break to `stream`; on the journal's stream the line starts with its
// priority as "<N>" (sd-daemon's prefixes), which the journal takes as the line's priority.
void WriteLine(std::FILE* stream, LinePriority priority, std::string_view line);

// Flushes `out` after the program has written to it. When not everything could be written, says
// so in one line on `err` ("brevikon: write error: <reason>", as GNU tools do) and returns
// EX_IOERR, unless `status` already reports a failure, which then stands; else returns `status`.
int FinishWriting(std::FILE* out, std::FILE* err, int status);
