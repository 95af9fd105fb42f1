// Keeping a window from taking the user's input without changing how it looks. Disabling the
// window would keep the input out too, but GTK then restyles every control in it, twice, and
// animates the change: right once a wait is long enough for the user to notice, a flash and a
// cost for one that is not, and nothing a window under a modal box needs.
#pragma once

#include <type_traits> // for wx/weakref.h
#include <wx/weakref.h>
#include <wx/window.h>

// While it lives, the keyboard and the mouse reach no window of the program that is open when it
// starts (the close button of the window manager's frame included); a window opened later, a
// modal box on top, takes its input as usual. The windows keep their looks and keep painting.
// `window`'s top-level window counts as blocked for TakesInput. Blocks nest.
class InputBlock {
public:
    explicit InputBlock(wxWindow* window);
    ~InputBlock();
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

private:
    // The toolkit's side, in a file of the platform's own: the input goes to a window of the
    // block's that takes nothing.
    static void* GrabInput();
    static void ReleaseInput(void* grab);

    wxWeakRef<wxWindow> m_window;
    void* m_grab;
};

// Whether `window` takes the user's input: it is enabled, and no InputBlock stands around its
// top-level window. The handlers of input that arrives by other ways than the keyboard and the
// mouse (an assistive technology's action, a command sent by the program) ask this.
bool TakesInput(const wxWindow& window);
