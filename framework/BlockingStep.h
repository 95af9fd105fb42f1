// Running a blocking step (a connection attempt, a reply wait, a send) without freezing the
// window: the step runs on a worker thread while the user-interface thread keeps painting and
// answering the window manager. The window takes no input meanwhile.
#pragma once

#include <functional>

class CWnd;

// Runs `step` off the user-interface thread and returns its result. While it runs, `window` is
// disabled and shows the busy cursor; afterwards it is enabled again if it was before. The step
// must not touch the windows.
int RunBlockingStep(CWnd& window, const std::function<int()>& step);
