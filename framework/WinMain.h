// What each platform's AfxWinMain (CWinAppGtk.cpp, CWinAppWin32.cpp) shares with CWinApp.cpp.
#pragma once

struct WinMainOptions;
class wxApp;

// The toolkit's application object, whose start-up runs the program's InitInstance. From now on a
// failed assertion of the toolkit is a line on standard error that begins with `commandName`.
wxApp* NewFrameworkApp(const char* commandName);
// Names the application and runs InitInstance once, on a started toolkit.
void RunApplication(const WinMainOptions& options);
// Ends every use of the socket library that AfxSocketInit started.
void AfxSocketTerm();
