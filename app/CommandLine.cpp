#include "CommandLine.h"

#include "Output.h"
#include "framework/TerminalText.h"
#include "framework/ToolkitOptions.h"
#include "ui/LoginReports.h"
#include "ui/VersionInfo.h"

#include <algorithm>
#include <vector>

namespace {

// "brevikon: <what> '<argument>'[ <why>]; see 'brevikon --help'"
CommandLine Refusal(std::string_view what, std::string_view argument, std::string_view why = {}) {
    std::string line(kCommandName);
    line.append(": ").append(what).append(" '").append(Shown(argument)).append("'");
    if (!why.empty())
        line.append(" ").append(why);
    line.append("; see '").append(kCommandName).append(" --help'");
    return {CommandLine::Action::Refuse, line};
}

// The exit statuses of --batch as the usage lists them, indented, on lines of at most 80
// columns: each outcome of the log-in with its status, then the statuses of a run that reaches
// none.
std::string BatchStatusList() {
    std::vector<std::string> entries;
    for (const LoginReport& report : kLoginReports)
        entries.push_back(std::to_string(report.status) + " " + report.summary);
    entries.push_back(std::to_string(EX_CONFIG) + " nothing stored to log in with");
    entries.push_back(std::to_string(kUsageStatus) + " bad usage");
    entries.push_back(std::to_string(EX_IOERR) + " logged in but the outcome could not be written");
    constexpr std::string_view kIndent = "  ";
    constexpr std::size_t kColumns = 80;
    std::string list, line;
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

} // namespace

CommandLine ReadOptionsBeforeToolkit(std::span<const char* const> arguments) {
    bool batch = false;
    for (const char* argument : arguments) {
        const std::string_view text = argument;
        if (text == "--")
            break; // GTK takes no option after it either
        if (text == "--help" || text == "-h")
            return {CommandLine::Action::Help, {}};
        if (text == "--version")
            return {CommandLine::Action::Version, {}};
        batch = batch || text == "--batch";
    }
    if (batch) {
        std::vector<const char*> others;
        bool optionsEnded = false;
        for (const char* argument : arguments) {
            const std::string_view text = argument;
            if (optionsEnded || text != "--batch")
                others.push_back(argument);
            optionsEnded = optionsEnded || text == "--";
        }
        const CommandLine refused = ReadLeftoverArguments(others);
        return refused.action == CommandLine::Action::Refuse
                   ? refused
                   : CommandLine{CommandLine::Action::Batch, {}};
    }
    if (std::find(arguments.begin(), arguments.end(), std::string_view("--")) != arguments.end())
        return {};
    if (!arguments.empty()) {
        const std::string_view last = arguments.back();
        // GTK gives up on its whole command line, and so on --display too, when one of its
        // options that take a value stands last without one.
        for (std::string_view option : ToolkitValueOptions()) {
            if (last == option)
                return Refusal("option", last, "needs a value");
        }
    }
    return {};
}

CommandLine ReadLeftoverArguments(std::span<const char* const> arguments) {
    bool optionsEnded = false;
    for (const char* argument : arguments) {
        const std::string_view text = argument;
        if (!optionsEnded && text == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && text.size() > 1 && text[0] == '-')
            return Refusal("unknown option", text);
        return Refusal("unexpected argument", text);
    }
    return {};
}

int Answer(const CommandLine& line, std::FILE* out, std::FILE* err) {
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(UsageText().c_str(), out);
        return FinishWriting(out, err, EX_OK);
    case CommandLine::Action::Version:
        std::fputs(VersionText().c_str(), out);
        return FinishWriting(out, err, EX_OK);
    case CommandLine::Action::Refuse:
        std::fprintf(err, "%s\n", line.refusal.c_str());
        return kUsageStatus;
    case CommandLine::Action::Run:
    case CommandLine::Action::Batch:
        break;
    }
    return kGoOn;
}

std::string UsageText() {
    return "Usage: brevikon [GTK-OPTION...]\n"
           "       brevikon --batch\n"
           "Logs in to the VELDRA mailbox over POP3 before you send e-mail: one dialog asks\n"
           "for the address and the password, one message box tells the outcome.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the program's name and version and exit\n"
           "      --batch    log in without a window, with the address and password that a\n"
           "                 log-in in the dialog stored with \"Save Password\" ticked; print\n"
           "                 the outcome on one line and exit with one of the statuses below\n"
           "GTK's own options are taken too, e.g. --display=DISPLAY, --name=NAME,\n"
           "--class=CLASS, --gtk-module=MODULES, --g-fatal-warnings.\n"
           "\n"
           "Environment:\n"
           "  BREVIKON_SERVER  \"host\" (port 110) or \"host:port\": the POP3 server to log in\n"
           "                   to instead of the built-in one\n"
           "  XDG_CONFIG_HOME  holds brevikon/pop3mail.ini instead of ~/.config\n"
           "  XDG_DATA_HOME    holds brevikon/settings.key instead of ~/.local/share\n"
           "  USERPROFILE, windir  where set, the directory of pop3mail.ini instead\n"
           "\n"
           "Files:\n"
           "  ~/.config/brevikon/pop3mail.ini\n"
           "      the stored address and, sealed, the saved password\n"
           "  ~/.local/share/brevikon/settings.key\n"
           "      the key that seals the password where no keyring answers\n"
           "\n"
           "Exit status of --batch:\n" +
           BatchStatusList() +
           "Example, before a send: brevikon --batch && msmtp -t <message.eml\n"
           "\n"
           "The log-in travels as plain POP3 on port 110: USER and PASS are not encrypted.\n"
           "See brevikon(1) for more.\n";
}

std::string VersionText() {
    std::string text = "Brevikon ";
    const char* separator = "";
    for (int part : ProgramVersion().productVersion) {
        text.append(separator).append(std::to_string(part));
        separator = ".";
    }
    return text + "\n";
}
