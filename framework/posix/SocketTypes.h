// The socket layer's types and constants on POSIX, under their classic names.
#pragma once

#include <cstdint>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace winsock {

using WORD = std::uint16_t;
using SOCKET = int;
using u_long = unsigned long;
constexpr SOCKET INVALID_SOCKET = -1;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
};

} // namespace winsock
