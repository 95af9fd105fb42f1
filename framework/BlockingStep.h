// Running a blocking step (a connection attempt, a reply wait, a send) without freezing the
// window: the step runs on a worker thread while the user-interface thread keeps painting and
// answering the window manager. The window takes no input meanwhile.
#pragma once

#include <chrono>
#include <functional>

class CWnd;

// How long a step runs before its window shows that it is busy: a shorter wait goes unnoticed,
// and a window that flashes grey for it only distracts.
constexpr std::chrono::milliseconds kBusyLookDelay{150};

// Runs `step` off the user-interface thread and returns its result. From the start `window`
// takes no input, looking as before (InputBlock.h); once the step has run for kBusyLookDelay the
// window is disabled and shows the busy cursor, until the step ends; then it is enabled again if
// it was before. Assistive technologies are told from the start that the window is busy, until
// the step ends. The step must not touch the windows.
int RunBlockingStep(CWnd& window, const std::function<int()>& step);
