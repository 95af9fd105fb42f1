// How the log-in is protected, a choice made when the program is built (BREVIKON_TLS).
#pragma once

enum class TlsMode {
    kNone,  // POP3 in the clear on port 110, the exchange as written
    kPop3s, // TLS from the first byte, port 995 by default
    kStls,  // port 110, STLS after the greeting, then TLS before USER
};
