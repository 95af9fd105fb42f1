// The outcomes of the log-in exchange against scripted servers: what each server does, the box
// the dialog shows for it and how far the exchange gets.
#pragma once

#include "pop3/LoginExchange.h"
#include "tests/support/ScriptedPop3Peer.h"

#include <string>
#include <sys/socket.h>
#include <vector>

namespace exchange_scenarios {

using namespace pop3test;

inline const char* const kNetError = "Netzwerkfehler";
inline const char* const kNoConnection = "Konnte keine Verbindung zum POP3-Server aufbauen!";
inline const char* const kCommError = "Fehler bei der Komunikation mit dem POP3-Server.";
inline const char* const kBadLogin = "UserName oder Password falsch";
inline const char* const kCheckLogin = "Überprüfen sie Usernamen und Password!";
inline const char* const kLoggedIn = "Sie wurden erfolgreich an Ihrer Mailbox angemeldet.";
inline const char* const kSuccess = "Success";

inline const std::string kUser = "USER kunde@veldra.example\r\n";
inline const std::string kPass = "PASS geheim\r\n";
inline const std::string kQuit = "QUIT\r\n";

struct Scenario {
    const char* name;
    std::vector<Step> script;
    const char* body;
    const char* caption;
    int loggedIn;
    std::string wire; // exactly what the client sent
    // The step at which the exchange stops: the one that failed, or kStepCount after success.
    CLoginExchange::Step stop;
    // Whether the peer closes the connection itself, so that the client's close is not awaited.
    bool peerHangsUp = false;
};

// A server that greets and then reads nothing for longer than the 1-second test limit, with small
// buffers on both sides: the peer's receive buffer, and the client's send buffer through the
// socket layer's hook while this exists. A USER line with kAddress does not fit into them.
class StalledServer {
public:
    StalledServer() {
        winsock::testing::SetSocketHook([](winsock::SOCKET s) {
            const int size = 16384;
            ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        });
    }
    ~StalledServer() { winsock::testing::SetSocketHook({}); }
    StalledServer(const StalledServer&) = delete;
    StalledServer& operator=(const StalledServer&) = delete;

    static inline const std::string kAddress = std::string(60000, 'a') + "@veldra.example";
    ScriptedPop3Peer peer{{Send("+OK\r\n"), PauseUnread(Millis(3000))}, {.receiveBuffer = 4096}};
};

inline std::vector<Scenario> Scenarios() {
    const Millis hold(3000); // keeps the connection open beyond the 1-second test wait
    return {
        {"every step answered",
         {Send("+OK POP3 ready\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(),
          Send("+OK logged in\r\n"), ExpectLine(), Send("+OK bye\r\n"), AwaitClientClose()},
         kLoggedIn,
         kSuccess,
         1,
         kUser + kPass + kQuit,
         CLoginExchange::kStepCount},
        {"replies split byte by byte",
         {SendByteByByte("+OK ready\r\n"), ExpectLine(), SendByteByByte("+OK\r\n"), ExpectLine(),
          SendByteByByte("+OK\r\n"), ExpectLine(), SendByteByByte("+OK\r\n"), AwaitClientClose()},
         kLoggedIn,
         kSuccess,
         1,
         kUser + kPass + kQuit,
         CLoginExchange::kStepCount},
        {"marker later in the line, after junk and NUL bytes",
         {Send(std::string("\0\0junk\r\n\x01\xff* hello +OK\r\n", 23)), ExpectLine(),
          Send("ok then +OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"),
          AwaitClientClose()},
         kLoggedIn,
         kSuccess,
         1,
         kUser + kPass + kQuit,
         CLoginExchange::kStepCount},
        {"200 KB without a line end before the greeting",
         {Send(std::string(200 * 1024, 'x')), Send("\r\n+OK ready\r\n"), ExpectLine(),
          Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"),
          AwaitClientClose()},
         kLoggedIn,
         kSuccess,
         1,
         kUser + kPass + kQuit,
         CLoginExchange::kStepCount},
        {"no greeting", {Pause(hold)}, kNetError, kCommError, 0, "", CLoginExchange::kGreeting},
        {"lower-case greeting",
         {Send("+ok ready\r\n"), Pause(hold)},
         kNetError,
         kCommError,
         0,
         "",
         CLoginExchange::kGreeting},
        {"hang-up instead of a greeting",
         {HangUp()},
         kNetError,
         kCommError,
         0,
         "",
         CLoginExchange::kGreeting,
         true},
        {"USER rejected",
         {Send("+OK\r\n"), ExpectLine(), Send("-ERR no such user\r\n"), Pause(hold)},
         kNetError,
         kCommError,
         0,
         kUser,
         CLoginExchange::kUserReply},
        {"password rejected",
         {Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(),
          Send("-ERR authentication failed\r\n"), Pause(hold)},
         kBadLogin,
         kCheckLogin,
         0,
         kUser + kPass,
         CLoginExchange::kPassReply},
        {"hang-up after the password",
         {Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(), HangUp()},
         kBadLogin,
         kCheckLogin,
         0,
         kUser + kPass,
         CLoginExchange::kPassReply,
         true},
        {"no reply to QUIT",
         {Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"),
          ExpectLine(), Pause(hold)},
         kNetError,
         kCommError,
         0,
         kUser + kPass + kQuit,
         CLoginExchange::kQuitReply},
    };
}

} // namespace exchange_scenarios
