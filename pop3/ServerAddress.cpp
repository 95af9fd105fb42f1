#include "ServerAddress.h"

#include "BuiltTls.h"

#include "framework/TerminalText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#ifndef BREVIKON_SERVER_HOST
#error "BREVIKON_SERVER_HOST names the provider's POP3 server; the build sets it"
#endif

std::optional<ServerAddress> ParseServerAddress(const std::string& text, int defaultPort) {
    const auto colon = text.rfind(':');
    const std::string host = text.substr(0, colon);
    if (host.empty() || host.find_first_of(" \t\r\n:") != std::string::npos)
        return std::nullopt;
    if (colon == std::string::npos)
        return ServerAddress{host, defaultPort};
    const std::string digits = text.substr(colon + 1);
    int port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        port < 1 || port > 65535)
        return std::nullopt;
    return ServerAddress{host, port};
}

std::optional<ServerAddress> LoginServer() {
    const int port = DefaultPort(kBuiltTlsMode);
    const char* setting = std::getenv("BREVIKON_SERVER");
    if (setting == nullptr || *setting == '\0')
        return ServerAddress{BREVIKON_SERVER_HOST, port, kBuiltTlsMode};
    auto server = ParseServerAddress(setting, port);
    if (server)
        server->tls = kBuiltTlsMode;
    else
        std::fprintf(stderr, "brevikon: BREVIKON_SERVER=\"%s\" is not \"host\" or \"host:port\"\n",
                     Shown(setting).c_str());
    return server;
}
