// The socket layer's types and constants on Windows: Winsock's own structures (hostent,
// sockaddr_in, in_addr) from the part of MinGW-w64's headers that brings no <windows.h> along,
// so that the program's portable code never meets the system's window vocabulary (its HICON,
// IDOK, DWORD...), which the program's framework names its own way. Only SocketsWin32.cpp
// includes <winsock2.h>, after this header; the values here are Winsock's.
#pragma once

#include <cstdint>
#include <psdk_inc/_ip_types.h>

namespace winsock {

using WORD = std::uint16_t;
using SOCKET = std::uintptr_t; // UINT_PTR
using u_long = unsigned long;
using in_addr_t = unsigned long;
constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};

// Winsock's WSADATA as <winsock2.h> lays it out for 64-bit programs.
struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[257];
    char szSystemStatus[129];
};

} // namespace winsock

// The few socket constants and calls the portable code names as POSIX does, with Winsock's values.
constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_ERROR = 0x1007;
constexpr short POLLIN = 0x0100 | 0x0200; // POLLRDNORM | POLLRDBAND
constexpr short POLLOUT = 0x0010;         // POLLWRNORM
using sa_family_t = unsigned short;
extern "C" __declspec(dllimport) u_short __stdcall htons(u_short hostshort);
