// On Windows a windowed program may start with no standard handles at all; UseParentConsole
// (app/ParentConsole.h) gives it the console it was started from, or NUL. No journal takes its
// lines.
#include "Output.h"

void IgnoreBrokenPipes() {}

void HoldClosedStandardStreams() {}

bool IsJournalStream(std::FILE* /*stream*/) {
    return false;
}
