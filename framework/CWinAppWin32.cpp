// AfxWinMain on Windows: the toolkit takes no options of its own from the command line, and the
// desktop is always there.
#include "CWinApp.h"

#include "ToolkitOptions.h"
#include "WinMain.h"

#include <cstdlib>
#include <sysexits.h>
#include <wx/app.h>
#include <wx/init.h>

int AfxWinMain(int argc, char** argv, const WinMainOptions& options) {
    const ToolkitCommandLine line = SplitToolkitOptions(argc, argv);
    if (options.checkArguments)
        if (const int status = options.checkArguments(line.leftover); status >= 0)
            return status;
    wxApp::SetInstance(NewFrameworkApp(options.commandName));
    int count = argc;
    if (!wxEntryStart(count, argv))
        return EXIT_FAILURE;
    RunApplication(options);
    wxEntryCleanup();
    AfxSocketTerm();
    return EX_OK;
}
