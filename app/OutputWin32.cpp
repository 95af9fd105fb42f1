// On Windows a windowed program may have no standard handles at all; its lines then go nowhere,
// and no journal takes them.
#include "Output.h"

void IgnoreBrokenPipes() {}

void HoldClosedStandardStreams() {}

bool IsJournalStream(std::FILE* /*stream*/) {
    return false;
}
