// What the socket layer of each platform shares: the count of started uses of the library and
// the tests' hooks (Sockets.h, namespace testing). Only the socket layer includes this.
#pragma once

#include "Sockets.h"

#include <functional>

namespace winsock::shared {

// A copy of the hook that tests set, or an empty function.
std::function<bool()> StartupHook();
std::function<void(SOCKET)> SocketHook();

// Counts a started use of the library; ends one and says whether one was started.
void CountStartup();
bool CountCleanup();

} // namespace winsock::shared
