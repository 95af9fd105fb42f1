// CWnd: the program's handle on a toolkit window. It does not own the window; the window's
// owner (a dialog, for its controls) destroys it.
#pragma once

#include "AfxTypes.h"
#include "CString.h"

#include <wx/event.h>
#include <wx/window.h>

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    void Attach(wxWindow* window) { m_window = window; }
    wxWindow* Detach();
    wxWindow* GetSafeHwnd() const { return m_window; }

    // The whole current text of the window (the value of an edit field, the title of a window).
    void GetWindowTextA(CString& text) const;

    // A box owned by this window with that body and caption, one OK button and no icon; the
    // window is disabled while the box is open. Returns IDOK when it is closed.
    int MessageBoxA(const char* text, const char* caption = nullptr, UINT type = MB_OK);

    // Sets the window's big (TRUE) or small (FALSE) icon.
    void SetIcon(HICON icon, BOOL bigIcon);

    BOOL IsIconic() const;
    void GetClientRect(CRect* rect) const;

protected:
    // Binds `handler` to the window's messages of that type. Inside the handler, Default()
    // gives the message its default processing; without it the message counts as handled.
    template <typename Event, typename Handler>
    void OnMessage(wxWindow& window, const wxEventTypeTag<Event>& type, Handler handler) {
        window.Bind(type, [this, handler](Event& event) {
            wxEvent* outer = m_currentEvent;
            m_currentEvent = &event;
            handler(event);
            m_currentEvent = outer;
        });
    }

    // Gives the message being handled its default processing.
    void Default();

    // Set while one of this window's handlers runs, for Default.
    wxEvent* m_currentEvent = nullptr;

private:
    wxWindow* m_window = nullptr;
};

class CEdit : public CWnd {};
