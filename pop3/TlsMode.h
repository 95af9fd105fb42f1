// How the log-in is protected, a choice made when the program is built (BREVIKON_TLS).
#pragma once

enum class TlsMode {
    kNone,  // POP3 in the clear on port 110, the exchange as written
    kPop3s, // TLS from the first byte, port 995 by default
    kStls,  // port 110, STLS after the greeting, then TLS before USER
};

// The port a server address without one means.
constexpr int DefaultPort(TlsMode mode) {
    return mode == TlsMode::kPop3s ? 995 : 110;
}

// What --version and --help call the mode.
constexpr const char* TlsModeText(TlsMode mode) {
    switch (mode) {
    case TlsMode::kPop3s:
        return "POP3S (TLS from the first byte, port 995)";
    case TlsMode::kStls:
        return "STLS (TLS after the greeting, port 110)";
    case TlsMode::kNone:
        break;
    }
    return "none (POP3 in the clear, port 110)";
}
