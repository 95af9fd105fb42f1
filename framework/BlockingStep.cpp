#include "BlockingStep.h"

#include "CWnd.h"

#include <atomic>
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
        std::atomic<bool> done{false};
        std::thread worker([&] {
            result = step();
            done = true;
            // Wakes the loop below at once; QueueEvent may be called from any thread.
            wxTheApp->QueueEvent(new wxThreadEvent());
        });
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        while (!done)
            loop.DispatchTimeout(50);
        worker.join();
    }
    if (wasEnabled)
        toolkitWindow->Enable();
    return result;
}
