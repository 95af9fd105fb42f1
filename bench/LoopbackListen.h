// A listening socket on 127.0.0.1, for the benchmarks' own servers.
#pragma once

namespace bench {

// Listens on 127.0.0.1 on a port of the system's choice, which goes to `port`. The descriptor,
// or -1 with errno set.
int ListenOnLoopback(int backlog, int& port);

} // namespace bench
