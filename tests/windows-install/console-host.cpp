// A console for brevikon.exe to write into, as cmd's would be: makes a console of its own in the
// code page asked for, starts the program with no standard handles at all (as a windowed
// program gets them from a console), waits for it and reports on its own standard output what
// the program left in the console and its exit status:
//   console-host.exe CODEPAGE PROGRAM [ARGUMENT...]     the program may attach to the console
//   console-host.exe detached PROGRAM [ARGUMENT...]     it starts with no console to attach to
// Output: one "console: <line>" for each line the console holds (UTF-8), then "status: N".
#include "Utf8.h"
#include <string>
#include <windows.h>

namespace {

HANDLE g_report = INVALID_HANDLE_VALUE;

void Report(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(g_report, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The rest of this program's own command line after its first two arguments, as given.
std::wstring ProgramCommandLine() {
    const wchar_t* line = GetCommandLineW();
    for (int skip = 0; skip < 2; ++skip) {
        bool quoted = false;
        while (*line != L'\0' && (quoted || (*line != L' ' && *line != L'\t'))) {
            quoted = *line == L'"' ? !quoted : quoted;
            ++line;
        }
        while (*line == L' ' || *line == L'\t')
            ++line;
    }
    return line;
}

void ReportConsole() {
    const HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) {
        Report("console-host: cannot read the console");
        return;
    }
    const SHORT width = info.dwSize.X;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring text(static_cast<size_t>(width), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(width), {0, row},
                                    &read);
        text.resize(read);
        text.erase(text.find_last_not_of(L' ') + 1);
        if (!text.empty())
            Report("console: " + Utf8(text));
    }
}

} // namespace

int main(int argc, char** argv) {
    g_report = GetStdHandle(STD_OUTPUT_HANDLE);
    if (argc < 3) {
        Report("usage: console-host.exe CODEPAGE|detached PROGRAM [ARGUMENT...]");
        return 2;
    }
    const std::string mode = argv[1];
    const bool detached = mode == "detached";
    FreeConsole();
    if (!detached && (!AllocConsole() || !SetConsoleOutputCP(std::stoul(mode)))) {
        Report("console-host: no console in code page " + mode);
        return 2;
    }
    // Wide enough that no line of the program's wraps.
    if (!detached)
        SetConsoleScreenBufferSize(GetStdHandle(STD_OUTPUT_HANDLE), {300, 50});
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES; // all three null: no standard handles
    PROCESS_INFORMATION process = {};
    std::wstring commandLine = ProgramCommandLine();
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                        detached ? DETACHED_PROCESS : 0, nullptr, nullptr, &startup, &process)) {
        Report("console-host: cannot start the program, error " + std::to_string(GetLastError()));
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    if (!detached)
        ReportConsole();
    Report("status: " + std::to_string(status));
    return 0;
}
