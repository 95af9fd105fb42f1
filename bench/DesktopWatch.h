// Watches an X display for top-level windows coming into view, and types keys on it, for the
// measurements of windowed programs.
#pragma once

#include "ProcessProbe.h"

#include <X11/Xlib.h>
#include <functional>
#include <string>

namespace bench {

class DesktopWatch {
public:
    // Opens $DISPLAY and starts watching at once, so that no window mapped later is missed.
    DesktopWatch();
    ~DesktopWatch();
    DesktopWatch(const DesktopWatch&) = delete;
    DesktopWatch& operator=(const DesktopWatch&) = delete;

    bool IsOpen() const { return m_display != nullptr; }

    // Waits until a window titled `title` is mapped: the program's own window without a window
    // manager, else the frame the window manager put around it. Sets `shown` to the time the map
    // arrived and `client` to the program's window. Other windows that come are named on stderr
    // and passed over, unless `stopAtOther`: then the first other titled window ends the wait
    // (false, its title in `other`). False also when `pid` ended or the time is up. `atMap`, if
    // given, is called the moment any map arrives, before the window is looked at.
    bool AwaitWindow(const std::string& title, pid_t pid, Clock::time_point until,
                     Clock::time_point& shown, Window& client, bool stopAtOther = false,
                     std::string* other = nullptr, const std::function<void()>& atMap = {});

    // Waits until the keyboard focus is in `client` (or one of its windows).
    bool AwaitFocus(Window client, Clock::time_point until);
    // Starts the program of `argv` and waits until its window titled `title` has come and has
    // the keyboard focus. Its pid; -1, with the program ended, when that did not happen within
    // `timeout`.
    pid_t StartFocused(char** argv, const std::string& title, Clock::duration timeout);

    // Presses and releases the key of `keysym` (XTest), and sends it off at once.
    void PressKey(unsigned long keysym);

private:
    std::string Title(Window window);
    Window FindTitled(Window window, const std::string& title, int depth, std::string& seen);

    Display* m_display = nullptr;
};

} // namespace bench
