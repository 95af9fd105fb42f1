#include "LoginExchange.h"

#include "framework/Wipe.h"

#include <string.h>
#include <string>

namespace {

// A command line: `prefix` followed by `argument`, zeroed when it goes (it may hold the password).
class Command {
public:
    Command(const char* prefix, std::string_view argument) : m_line(prefix) {
        m_line.append(argument);
    }
    ~Command() { WipeBytes(m_line.data(), m_line.size()); }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    const char* c_str() const { return m_line.c_str(); }

private:
    std::string m_line;
};

// A byte that ends a line on the wire.
bool HoldsLineEnd(std::string_view text) {
    // The length 3 keeps the NUL in the set; a view built from the literal alone would stop before
    // it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

bool CLoginExchange::Succeeded(Step step) const {
    // Without this test a kConnect that never ran would pass, because its initial result 0 equals
    // kConnected.
    if (step >= m_stepsRun)
        return false;
    return step == kConnect ? m_results[step] == CPop3Connection::kConnected : m_results[step] > 0;
}

LoginOutcome CLoginExchange::Outcome() const {
    if (LoggedIn())
        return LoginOutcome::kLoggedIn;
    if (m_refused || m_stepsRun == kPassReply + 1)
        return LoginOutcome::kBadLogin;
    if (!Succeeded(kConnect) || m_tlsFailed)
        return LoginOutcome::kNoConnection;
    return LoginOutcome::kCommError;
}

bool CLoginExchange::Record(int result) {
    const auto step = static_cast<Step>(m_stepsRun++);
    m_results[step] = result;
    return Succeeded(step);
}

void CLoginExchange::Run(const std::optional<ServerAddress>& server, std::string_view email,
                         std::string_view password) {
    if (HoldsLineEnd(email) || HoldsLineEnd(password)) {
        m_refused = true;
        return;
    }
    const auto reply = [this] {
        return Record(m_connection.WaitFor(kReplyMarker, m_replyWaitSeconds));
    };
    const auto send = [this](const char* prefix, std::string_view argument) {
        const Command command(prefix, argument);
        return Record(m_connection.SendLine(command.c_str(), m_replyWaitSeconds));
    };
    const TlsMode tls = server ? server->tls : TlsMode::kNone;
    const auto layer =
        tls == TlsMode::kPop3s ? CPop3Connection::Layer::kTls : CPop3Connection::Layer::kPlain;
    const int connected =
        server ? m_connection.Connect(server->host.c_str(), server->port, m_replyWaitSeconds, layer)
               : kNoServer;
    m_tlsFailed = connected == CPop3Connection::kNotSecured;
    Record(connected) && reply() && (tls != TlsMode::kStls || SwitchToTls()) &&
        send("USER ", email) && reply() && send("PASS ", password) && reply() && send("QUIT", {}) &&
        reply();
}

bool CLoginExchange::SwitchToTls() {
    if (m_connection.SendLine("STLS", m_replyWaitSeconds) == 0 ||
        m_connection.WaitFor(kReplyMarker, m_replyWaitSeconds) != 1)
        return false;
    m_tlsFailed = m_connection.StartTls(m_replyWaitSeconds) != CPop3Connection::kConnected;
    return !m_tlsFailed;
}
