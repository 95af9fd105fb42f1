// TlsLayerNone.cpp: the TLS layer of a build without TLS. No session ever starts, and no TLS
// library is linked.
#include "TlsLayer.h"

struct TlsLayer::Session {};

TlsLayer::TlsLayer() = default;
TlsLayer::~TlsLayer() = default;

bool TlsLayer::Built() {
    return false;
}

bool TlsLayer::Start(winsock::SOCKET, const char*, Clock::time_point) {
    SetFailure("this program was built without TLS");
    return false;
}

bool TlsLayer::Active() const {
    return false;
}

int TlsLayer::Receive(char*, std::size_t) {
    winsock::WSASetLastError(winsock::WSAENOTCONN);
    return -1;
}

bool TlsLayer::Pending() const {
    return false;
}

int TlsLayer::Send(const char*, std::size_t) {
    winsock::WSASetLastError(winsock::WSAENOTCONN);
    return -1;
}

void TlsLayer::End() {}
