#include "BlockingStep.h"

#include "Accessibility.h"
#include "CWnd.h"
#include "InputBlock.h"

#include <thread>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace {

// The busy look of a window (greyed out, the busy cursor), shown once a step has lasted
// kBusyLookDelay, and taken back when the step is over.
class BusyLook {
public:
    explicit BusyLook(wxWindow& window) : m_window(window) {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Show(); });
        m_timer.StartOnce(static_cast<int>(kBusyLookDelay.count()));
    }
    ~BusyLook() {
        m_timer.Stop();
        if (!m_shown)
            return;
        wxEndBusyCursor();
        if (m_wasEnabled)
            m_window.Enable();
    }
    BusyLook(const BusyLook&) = delete;
    BusyLook& operator=(const BusyLook&) = delete;

private:
    void Show() {
        m_shown = true;
        m_wasEnabled = m_window.IsEnabled();
        m_window.Disable();
        wxBeginBusyCursor();
    }

    wxWindow& m_window;
    wxTimer m_timer;
    bool m_shown = false;
    bool m_wasEnabled = false;
};

// Assistive technologies hear that the window is busy for as long as the step runs.
class BusyForAssistiveTechnology {
public:
    explicit BusyForAssistiveTechnology(wxWindow& window) : m_window(&window) {
        MarkBusy(window, true);
    }
    ~BusyForAssistiveTechnology() {
        if (m_window)
            MarkBusy(*m_window, false);
    }
    BusyForAssistiveTechnology(const BusyForAssistiveTechnology&) = delete;
    BusyForAssistiveTechnology& operator=(const BusyForAssistiveTechnology&) = delete;

private:
    wxWeakRef<wxWindow> m_window;
};

} // namespace

int RunBlockingStep(CWnd& window, const std::function<int()>& step) {
    wxWindow* toolkitWindow = window.GetSafeHwnd();
    if (toolkitWindow == nullptr || wxTheApp == nullptr)
        return step();

    const InputBlock blocked(toolkitWindow);
    const BusyForAssistiveTechnology announced(*toolkitWindow);
    const BusyLook busy(*toolkitWindow);
    int result = 0;
    wxGUIEventLoop loop;
    std::thread worker([&] {
        result = step();
        // The loop sleeps until then: the step's end wakes it. CallAfter may be called from any
        // thread; what it queues runs on the user-interface thread, inside the loop.
        wxTheApp->CallAfter([&loop] { loop.ScheduleExit(); });
    });
    loop.Run();
    worker.join();
    return result;
}
