#include "ParentConsole.h"

#include <cstdio>
#include <windows.h>

namespace {

// A handle the program was given that leads somewhere: a file, a pipe or a console. A windowed
// program started from a console may hold the console's handle values without the console;
// those are of no known type.
bool Leads(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// `stream` writing to `device`. A C library that never opened the stream (a windowed program's,
// started without standard handles) may refuse to reopen it, as Wine's does: then the stream
// takes over the state of one newly opened, as Microsoft's advice for windowed programs has it.
void Reopen(std::FILE* stream, const char* device) {
    if (std::freopen(device, "w", stream) != nullptr)
        return;
    if (std::FILE* opened = std::fopen(device, "w"))
        *stream = *opened;
}

} // namespace

void UseParentConsole() {
    const bool outLeads = Leads(STD_OUTPUT_HANDLE);
    const bool errLeads = Leads(STD_ERROR_HANDLE);
    if (outLeads && errLeads)
        return;
    // Each stream that leads nowhere goes to the parent's console, or where there is none, to NUL.
    // A console the program is attached to already (Wine gives a windowed program its parent's)
    // refuses the attachment with ERROR_ACCESS_DENIED, and serves as well.
    const bool console =
        AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED;
    const char* device = console ? "CONOUT$" : "NUL";
    if (!outLeads)
        Reopen(stdout, device);
    if (!errLeads)
        Reopen(stderr, device);
}
