// Where the log-in goes: the provider's POP3 server, a build setting, which the environment
// variable BREVIKON_SERVER ("host" or "host:port") overrides for tests and administrators.
#pragma once

#include "TlsMode.h"

#include <optional>
#include <string>

struct ServerAddress {
    std::string host;
    int port;
    TlsMode tls = TlsMode::kNone;

    friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

constexpr int kPop3Port = 110;

// "host" gives `defaultPort`; "host:port" the port given (1 to 65535). Anything else is refused.
std::optional<ServerAddress> ParseServerAddress(const std::string& text,
                                                int defaultPort = kPop3Port);

// The built-in server, or BREVIKON_SERVER where it is set, with the TLS mode of the build (its
// default port where none is given). Empty when BREVIKON_SERVER is set to
// something that is not a server address (a line on standard error says so).
std::optional<ServerAddress> LoginServer();
