// CWinApp: the one application object of the program, and AfxWinMain, the main routine that runs
// its InitInstance once on top of wxWidgets.
#pragma once

#include "AfxTypes.h"

class CWnd;
class wxEvtHandler;

class CWinApp {
public:
    // A null name gives the program's title, "Brevikon".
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

// Initialises the toolkit, calls InitInstance of the application object once and ends the
// toolkit again. Returns the process's exit code: 0, or 1 when there is no display to open.
int AfxWinMain(int argc, char** argv);

// Starts the socket layer for the program: non-zero on success.
BOOL AfxSocketInit(void* data = nullptr);
// Component hosting: nothing to host here.
inline void AfxEnableControlContainer(void* /*occManager*/ = nullptr) {}

// Loads message text `id` and shows it with one OK button, the program's title as caption.
int AfxMessageBox(UINT id, UINT type = MB_OK);
int AfxMessageBox(const char* text, UINT type = MB_OK);
