// AfxWinMain on GTK: GTK's own options on the command line, and the display.
#include "CWinApp.h"

#include "ToolkitOptions.h"
#include "WinMain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sysexits.h>
#include <vector>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

bool HasDisplay(const ToolkitCommandLine& line) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return ToolkitOption(line.toolkit, "--display") || (x11 && *x11) || (wayland && *wayland);
}

// The command line as the toolkit gets it: wide strings, GTK's own options after the program's
// name, with the program's name for the desktop given first as GTK's --name and --class where
// the command line gives neither itself (GTK keeps the first --class it sees, and wxWidgets then
// leaves the class alone). The toolkit removes from the array what it takes; what stays after
// the program's name it could not take.
class ToolkitArguments {
public:
    ToolkitArguments(const char* argv0, const ToolkitCommandLine& line,
                     const WinMainOptions& options) {
        const wxString first = argv0 ? wxString::FromUTF8(argv0) : wxString();
        Add(first.empty() ? wxString::FromUTF8(options.commandName) : first);
        for (const char* option : {"--name", "--class"}) {
            if (options.programName && !ToolkitOption(line.toolkit, option))
                Add(wxString(option) + "=" + wxString::FromUTF8(options.programName));
        }
        m_ours = m_text.size();
        for (const char* argument : line.toolkit)
            Add(wxString::FromUTF8(argument));
        for (std::wstring& text : m_text)
            m_pointers.push_back(text.data());
        m_pointers.push_back(nullptr);
        m_count = static_cast<int>(m_text.size());
    }

    int& Count() { return m_count; }
    wxChar** Pointers() { return m_pointers.data(); }

    // What the toolkit did not take of the command line's options, in their order.
    std::vector<std::string> NotTaken() const {
        std::vector<std::string> left;
        for (int i = 1; i < m_count; ++i) {
            const auto ours = m_text.begin() + static_cast<std::ptrdiff_t>(m_ours);
            if (std::none_of(m_text.begin(), ours, [&](const std::wstring& text) {
                    return text.data() == m_pointers[i];
                }))
                left.emplace_back(wxString(m_pointers[i]).utf8_str());
        }
        return left;
    }

private:
    void Add(const wxString& text) { m_text.push_back(text.ToStdWstring()); }

    std::vector<std::wstring> m_text;
    std::vector<wxChar*> m_pointers;
    // How many of the strings come first from the program itself rather than the command line.
    size_t m_ours = 0;
    int m_count = 0;
};

// LeakSanitizer's own switch, where the program is built with it (null otherwise).
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

// While it lives, LeakSanitizer takes nothing allocated as a leak. The toolkit's start loses
// blocks of its own: wxWidgets' copies of the options GTK took, and two strings of GTK's
// accessibility bridge where no accessibility bus answers. Those libraries keep no frame
// pointers, so the stacks that the leak checker records by default end at the allocator and a
// suppression could not name them.
class ToolkitStartLeaksIgnored {
public:
    ToolkitStartLeaksIgnored() {
        if (__lsan_disable)
            __lsan_disable();
    }
    ~ToolkitStartLeaksIgnored() {
        if (__lsan_enable)
            __lsan_enable();
    }
    ToolkitStartLeaksIgnored(const ToolkitStartLeaksIgnored&) = delete;
    ToolkitStartLeaksIgnored& operator=(const ToolkitStartLeaksIgnored&) = delete;
};

bool StartToolkit(ToolkitArguments& toolkit) {
    const ToolkitStartLeaksIgnored ignored;
    // A display that cannot be opened is said in the program's own words (AfxWinMain), once.
    const wxLogNull quiet;
    return wxEntryStart(toolkit.Count(), toolkit.Pointers());
}

// Hands `arguments` to options.checkArguments: a negative number to go on, or the exit code.
int Check(const WinMainOptions& options, std::span<const char* const> arguments) {
    return options.checkArguments ? options.checkArguments(arguments) : -1;
}

} // namespace

int AfxWinMain(int argc, char** argv, const WinMainOptions& options) {
    // Before the toolkit starts and before any display is needed, so that an argument nobody
    // takes is refused the same way with a display, without one, and with one that cannot be
    // opened.
    const ToolkitCommandLine line = SplitToolkitOptions(argc, argv);
    if (const int status = Check(options, line.leftover); status >= 0)
        return status;
    if (!HasDisplay(line)) {
        std::fprintf(stderr,
                     "%s: no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); the "
                     "tool needs a desktop session.\n",
                     options.commandName);
        return EXIT_FAILURE;
    }
    // The dialogs draw nothing with OpenGL: GTK need not load a GL driver to find that out
    // (under software rendering that alone costs some 50 MiB and a tenth of a second).
    setenv("GDK_GL", "disable", 0);
    ToolkitArguments toolkit(argc > 0 ? argv[0] : nullptr, line, options);
    wxApp::SetInstance(NewFrameworkApp(options.commandName));
    if (!StartToolkit(toolkit)) {
        const char* display = ToolkitOption(line.toolkit, "--display");
        if (!display)
            display = std::getenv("DISPLAY");
        std::fprintf(stderr, "%s: cannot open the display \"%s\".\n", options.commandName,
                     display ? display : "");
        return EXIT_FAILURE;
    }
    // GTK takes none of its options where it cannot take one of them (a value it cannot read).
    const std::vector<std::string> notTaken = toolkit.NotTaken();
    std::vector<const char*> refused;
    for (const std::string& argument : notTaken)
        refused.push_back(argument.c_str());
    if (const int status = Check(options, refused); status >= 0) {
        wxEntryCleanup();
        return status;
    }
    RunApplication(options);
    wxEntryCleanup();
    AfxSocketTerm();
    return EX_OK;
}
