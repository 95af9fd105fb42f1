#include "Secrets.h"

#include <cstdlib>
#include <windows.h>

void ForbidCoreDumps() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Windows Error Reporting keeps no report of this program for the user. wer.dll is looked up
    // at run time, so that the program imports nothing beyond the system's core DLLs.
    using Exclude = HRESULT(WINAPI*)(PCWSTR, BOOL);
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    const wchar_t* name = path;
    for (const wchar_t* at = path; *at; ++at)
        if (*at == L'\\' || *at == L'/')
            name = at + 1;
    if (const HMODULE wer = LoadLibraryW(L"wer.dll"))
        if (const auto exclude = reinterpret_cast<Exclude>(
                reinterpret_cast<void*>(GetProcAddress(wer, "WerAddExcludedApplication"))))
            exclude(name, FALSE);
}
