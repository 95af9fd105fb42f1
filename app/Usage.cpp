#include "Usage.h"

#include "CommandLine.h"
#include "pop3/BuiltTls.h"
#include "ui/LoginReports.h"

#include <cstddef>
#include <string_view>
#include <sysexits.h>
#include <vector>

// Each outcome of the log-in with its status, then the statuses of a run that reaches none,
// indented, on lines of at most 80 columns.
std::string BatchStatusText() {
    std::vector<std::string> entries;
    for (const LoginReport& report : kLoginReports)
        entries.push_back(std::to_string(report.status) + " " + report.summary);
    entries.push_back(std::to_string(EX_CONFIG) + " nothing stored to log in with");
    entries.push_back(std::to_string(kUsageStatus) + " bad usage");
    entries.push_back(std::to_string(EX_IOERR) + " logged in but the outcome could not be written");
    constexpr std::string_view kIndent = "  ";
    constexpr std::size_t kColumns = 80;
    std::string list = "Exit status of --batch:\n", line;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string entry = entries[i] + (i + 1 < entries.size() ? "," : "");
        if (!line.empty() && kIndent.size() + line.size() + 1 + entry.size() > kColumns) {
            list.append(kIndent).append(line).append("\n");
            line.clear();
        }
        line.append(line.empty() ? "" : " ").append(entry);
    }
    return list.append(kIndent).append(line).append("\n");
}

std::string TlsUsageText() {
    switch (kBuiltTlsMode) {
    case TlsMode::kPop3s:
        return "The log-in travels over TLS from the first byte (POP3S, port 995), as this\n"
               "program was built; the server's certificate is checked against the system's\n"
               "trusted certificates and its name, and nothing goes in the clear.\n";
    case TlsMode::kStls:
        return "The log-in switches to TLS with STLS after the server's greeting (port 110), as\n"
               "this program was built, before USER and PASS; the server's certificate is\n"
               "checked against the system's trusted certificates and its name, and nothing\n"
               "goes in the clear.\n";
    case TlsMode::kNone:
        break;
    }
    return "The log-in travels as plain POP3 on port 110: USER and PASS are not encrypted.\n";
}
