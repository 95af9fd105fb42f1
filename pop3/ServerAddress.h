// Where the log-in goes: the provider's POP3 server, a build setting, which the environment
// variable BREVIKON_SERVER ("host" or "host:port") overrides for tests and administrators.
#pragma once

#include <optional>
#include <string>

struct ServerAddress {
    std::string host;
    int port;

    friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

constexpr int kPop3Port = 110;

// "host" gives port 110; "host:port" the port given (1 to 65535). Anything else is refused.
std::optional<ServerAddress> ParseServerAddress(const std::string& text);

// The built-in server, or BREVIKON_SERVER where it is set. Empty when BREVIKON_SERVER is set to
// something that is not a server address (a line on standard error says so).
std::optional<ServerAddress> LoginServer();
