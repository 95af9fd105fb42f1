// CWinApp: the one application object of the program, and AfxWinMain, the main routine that runs
// its InitInstance once on top of wxWidgets.
#pragma once

#include "AfxTypes.h"

#include <span>

class CWnd;
class wxEvtHandler;

class CWinApp {
public:
    // `appName` is the program's title, the caption of its message boxes; null gives none.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Runs the program; FALSE ends it without a message loop of the application's own.
    virtual BOOL InitInstance();

    // The 3-D look of controls: the desktop's own look applies, so this has no effect.
    BOOL Enable3dControls() { return TRUE; }
    // The framework's help command. The tool has no help content; nothing happens.
    void OnHelp() {}

    // Binds the application's command handlers to the toolkit's application object, before
    // InitInstance runs.
    virtual void MessageMap(wxEvtHandler& application);

    const char* m_pszAppName;
    // The application's main window while it exists.
    CWnd* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();

// What the program's main routine asks of AfxWinMain besides running the application object.
struct WinMainOptions {
    // The name of the program's command: it starts the lines that AfxWinMain writes to standard
    // error, stands in for an empty argv[0] and is the toolkit's application name.
    const char* commandName = "";
    // The program's name for the desktop, in place of the file name of argv[0]: GTK gives it as
    // both parts of the windows' WM_CLASS on X11 and as their application id on Wayland. GTK's
    // own --name and --class options on the command line still override it. Null keeps GTK's
    // and wxWidgets' defaults.
    const char* programName = nullptr;
    // The program's name as people read it ("VELDRA Brevikon"): the name that assistive
    // technologies give the application that holds its windows. Null leaves the toolkit's.
    const char* displayName = nullptr;
    // Called with the arguments that are not GTK's own options (ToolkitOptions.h; argv[0] not
    // among them, in their order) before any display is opened, and once more, after the
    // toolkit's start, with any of GTK's options that GTK could not take after all. Returns a
    // negative number to go on, or the exit code to end with before any window opens.
    int (*checkArguments)(std::span<const char* const> leftover) = nullptr;
};

// Initialises the toolkit, calls InitInstance of the application object once and ends the
// toolkit again. Returns the process's exit code: EX_OK; EXIT_FAILURE when there is no display to
// open; or what options.checkArguments returned.
int AfxWinMain(int argc, char** argv, const WinMainOptions& options = {});

// Starts the socket layer for the program: non-zero on success.
BOOL AfxSocketInit(void* data = nullptr);
// Component hosting: nothing to host here.
inline void AfxEnableControlContainer(void* /*occManager*/ = nullptr) {}

// Loads message text `id` and shows it with one OK button, the program's title as caption.
int AfxMessageBox(UINT id, UINT type = MB_OK);
int AfxMessageBox(const char* text, UINT type = MB_OK);
