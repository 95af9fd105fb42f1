// The socket layer under its classic names (a BSD-style layer with host-name resolution): on
// Windows Winsock 1.1 itself, elsewhere on top of POSIX sockets. Every call records its error, as
// Winsock numbers it, as the calling thread's last error, which WSAGetLastError returns.
// HostLookup.h looks up names.
#pragma once

// The types, the constants and the system's socket structures of this platform
// (posix/SocketTypes.h or win32/SocketTypes.h, chosen by the build).
#include "SocketTypes.h"

#include <functional>

namespace winsock {

constexpr int SOCKET_ERROR = -1;
constexpr long FIONBIO_CMD = 0x8004667E; // the classic FIONBIO command number

// The error numbers that the program's texts depend on, the "no data yet" report, and the
// reports of a connect that goes on in the background.
constexpr int WSAEINTR = 10004;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAHOST_NOT_FOUND = 11001;

// Starts the use of the socket library; 0 on success. Starts and ends are counted.
int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

in_addr_t inet_addr(const char* text);
// Whether `text` is an IPv4 address in one of the forms inet_addr takes ("a.b.c.d", "a.b", hex
// and octal parts); the address goes to `address` in network order. Unlike inet_addr's result it
// tells 255.255.255.255 apart from a text that is no address.
bool ParseAddress(const char* text, in_addr* address);
SOCKET socket(int family, int type, int protocol);
int bind(SOCKET s, const sockaddr* addr, int length);
int connect(SOCKET s, const sockaddr* addr, int length);
int send(SOCKET s, const char* data, int length, int flags);
int recv(SOCKET s, char* data, int length, int flags);
int getsockopt(SOCKET s, int level, int name, char* value, int* length);
int ioctlsocket(SOCKET s, long command, u_long* argument);
int closesocket(SOCKET s);
// Waits up to `timeoutMs` milliseconds until `s` is ready for `events` (POLLIN, POLLOUT) or has
// failed: greater than 0 when it is, 0 when the time ran out, less than 0 on an error (errno
// EINTR when a signal cut it short).
int WaitForSocket(SOCKET s, short events, int timeoutMs);

// Maps a POSIX errno value (such as SO_ERROR's) onto the classic error numbers (unknown values
// pass unchanged). On Windows the socket calls give those numbers themselves: it changes nothing.
int MapErrno(int posixError);

namespace testing {
// Number of started, not yet ended uses of the socket library.
int ActiveStartups();
// Decides the outcome of each WSAStartup call (true: succeed). Only tests set it; an empty
// function restores the normal behaviour, in which starting never fails on POSIX.
void SetStartupHook(std::function<bool()> hook);
// Runs on each socket that socket() makes, before the caller gets it, to give it options that
// no caller sets (a small send buffer, say). Only tests set it; an empty function removes it.
void SetSocketHook(std::function<void(SOCKET)> hook);
} // namespace testing

} // namespace winsock
