#include "BlockingStep.h"

#include "CWnd.h"

#include <thread>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/window.h>

int RunBlockingStep(CWnd& window, const std::function<int()>& step) {
    wxWindow* toolkitWindow = window.GetSafeHwnd();
    if (toolkitWindow == nullptr || wxTheApp == nullptr)
        return step();

    const bool wasEnabled = toolkitWindow->IsEnabled();
    toolkitWindow->Disable();
    int result = 0;
    {
        wxBusyCursor busy;
        wxGUIEventLoop loop;
        std::thread worker([&] {
            result = step();
            // The loop sleeps until then: the step's end wakes it. CallAfter may be called from
            // any thread; what it queues runs on the user-interface thread, inside the loop.
            wxTheApp->CallAfter([&loop] { loop.ScheduleExit(); });
        });
        loop.Run();
        worker.join();
    }
    if (wasEnabled)
        toolkitWindow->Enable();
    return result;
}
