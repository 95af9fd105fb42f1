#include "DesktopWatch.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <thread>

namespace bench {

namespace {

// How deep below a top-level window the program's own window may sit: a window manager's frame
// holds it one or two levels down.
constexpr int kFrameDepth = 3;

bool Ended(pid_t pid) {
    return ::waitpid(pid, nullptr, WNOHANG) == pid;
}

} // namespace

DesktopWatch::DesktopWatch() : m_display(XOpenDisplay(nullptr)) {
    if (m_display == nullptr)
        return;
    // Top-level windows, and the frames of a window manager, are children of the root window.
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
}

DesktopWatch::~DesktopWatch() {
    if (m_display)
        XCloseDisplay(m_display);
}

// The window's title: _NET_WM_NAME (UTF-8) where it is set, else WM_NAME.
std::string DesktopWatch::Title(Window window) {
    const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(m_display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &rest, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(m_display, window, &name) && name)
            title = name;
        if (name)
            XFree(name);
    }
    return title;
}

// The window titled `title` at or below `window`; None if there is none. `seen` gets the first
// other title met, for the messages.
Window DesktopWatch::FindTitled(Window window, const std::string& title, int depth,
                                std::string& seen) {
    const std::string own = Title(window);
    if (own == title)
        return window;
    if (!own.empty()) {
        if (seen.empty())
            seen = own;
        return None; // a titled window is a program's own: its children are its widgets
    }
    if (depth == 0)
        return None;
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (XQueryTree(m_display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && found == None; ++i)
            found = FindTitled(children[i], title, depth - 1, seen);
        if (children)
            XFree(children);
    }
    return found;
}

bool DesktopWatch::AwaitWindow(const std::string& title, pid_t pid, Clock::time_point until,
                               Clock::time_point& shown, Window& client, bool stopAtOther,
                               std::string* other, const std::function<void()>& atMap) {
    const int fd = ConnectionNumber(m_display);
    while (Clock::now() < until) {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != MapNotify)
                continue;
            const auto arrived = Clock::now();
            if (atMap)
                atMap();
            std::string seen;
            // A window can be gone again by the time we look: errors of this look are ignored.
            XSync(m_display, False);
            auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
            const Window found = FindTitled(event.xmap.window, title, kFrameDepth, seen);
            XSync(m_display, False);
            XSetErrorHandler(previous);
            if (found != None) {
                shown = arrived;
                client = found;
                return true;
            }
            if (seen.empty())
                continue;
            if (stopAtOther) {
                if (other)
                    *other = seen;
                return false;
            }
            std::fprintf(stderr, "passed over a window titled \"%s\"\n", seen.c_str());
        }
        if (Ended(pid)) {
            std::fprintf(stderr, "the program ended before a window titled \"%s\" came\n",
                         title.c_str());
            return false;
        }
        pollfd watched{fd, POLLIN, 0};
        ::poll(&watched, 1, 20);
    }
    std::fprintf(stderr, "no window titled \"%s\" in time\n", title.c_str());
    return false;
}

pid_t DesktopWatch::StartFocused(char** argv, const std::string& title, Clock::duration timeout) {
    const pid_t pid = Spawn(argv);
    if (pid < 0)
        return -1;
    Clock::time_point shown;
    Window window = None;
    if (!AwaitWindow(title, pid, Clock::now() + timeout, shown, window) ||
        !AwaitFocus(window, Clock::now() + timeout)) {
        End(pid);
        return -1;
    }
    return pid;
}

bool DesktopWatch::AwaitFocus(Window client, Clock::time_point until) {
    while (Clock::now() < until) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        // Walk up from the focus window: is `client` one of its ancestors?
        for (Window at = focus; at != None && at != PointerRoot;) {
            if (at == client)
                return true;
            Window root = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(m_display, at, &root, &parent, &children, &count))
                break;
            if (children)
                XFree(children);
            if (parent == root)
                break;
            at = parent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fprintf(stderr, "the window never took the keyboard focus\n");
    return false;
}

void DesktopWatch::PressKey(unsigned long keysym) {
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XFlush(m_display);
}

} // namespace bench
