// What each platform's AfxWinMain (CWinAppGtk.cpp, CWinAppWin32.cpp) shares with CWinApp.cpp.
#pragma once

struct WinMainOptions;
class wxApp;

// The toolkit's application object, whose start-up runs the program's InitInstance.
wxApp* NewFrameworkApp();
// Names the application and runs InitInstance once, on a started toolkit.
void RunApplication(const WinMainOptions& options);
// Ends every use of the socket library that AfxSocketInit started.
void AfxSocketTerm();
