/*
 * Turns the program's arguments into one CommandLine value and carries out those that end in
 * printed text. Reading and answering are separate: the two readers only return an action, with a
 * refusal's text where there is one, and Answer does the writing and yields the exit status. The
 * batch branch of the first reader runs the second reader over the remaining arguments, so both
 * word their refusals alike.
 */
#include "CommandLine.h"

#include "Output.h"
#include "Usage.h"
#include "framework/TerminalText.h"
#include "framework/ToolkitOptions.h"
#include "pop3/BuiltTls.h"
#include "ui/VersionInfo.h"

#include <algorithm>
#include <string_view>
#include <vector>

#if !defined(BREVIKON_COPYRIGHT_HOLDER) || !defined(BREVIKON_LICENCE_NAME) ||                      \
    !defined(BREVIKON_LICENCE_TEXT)
#error "the build passes the copyright holder and the licence in"
#endif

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

bool IsHelpOption(std::string_view text) {
    const std::span<const std::string_view> options = HelpOptions();
    return std::find(options.begin(), options.end(), text) != options.end();
}

} // namespace

// The first pass returns at once for help or version but only notes --batch, so "--batch --help"
// prints the usage whichever comes first.
CommandLine ReadOptionsBeforeToolkit(std::span<const char* const> arguments) {
    bool batch = false;
    for (const char* argument : arguments) {
        const std::string_view text = argument;
        if (text == "--")
            break; // GTK takes no option after it either
        if (IsHelpOption(text))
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
            // Only a --batch before "--" is dropped. In "--batch -- --batch" the second one stays
            // in the list behind its "--" and is refused as an unexpected argument.
            if (optionsEnded || text != "--batch")
                others.push_back(argument);
            optionsEnded = optionsEnded || text == "--";
        }
        const CommandLine refused = ReadLeftoverArguments(others);
        return refused.action == CommandLine::Action::Refuse
                   ? refused
                   : CommandLine{CommandLine::Action::Batch, {}};
    }
    // A "--" anywhere skips the check for a missing value below.
    if (std::find(arguments.begin(), arguments.end(), std::string_view("--")) != arguments.end())
        return {};
    if (!arguments.empty()) {
        const std::string_view last = arguments.back();
        // GTK gives up on its whole command line, and so on --display too, when one of its
        // options that take a value stands last without one.
        for (std::string_view option : ToolkitValueOptions()) {
            // Compares the whole argument, so a form with its value attached, such as
            // "--display=:0", does not match a bare "--display".
            if (last == option)
                return Refusal("option", last, "needs a value");
        }
    }
    return {};
}

// The loop passes over one "--" at most, and the first argument that is anything else decides the
// result. A second "--" counts as an unexpected argument, since the options have already ended.
CommandLine ReadLeftoverArguments(std::span<const char* const> arguments) {
    bool optionsEnded = false;
    for (const char* argument : arguments) {
        const std::string_view text = argument;
        if (!optionsEnded && text == "--") {
            optionsEnded = true;
            continue;
        }
        // The size test lets a lone "-" through to the refusal below, where it counts as an
        // argument and not as an option.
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
    // Batch gets kGoOn like Run because its log-in is not done here; RunCommand starts it before
    // it would call Answer.
    return kGoOn;
}

std::string VersionText() {
    std::string text = "Brevikon ";
    // Empty for the first part only, so parts 1, 2 and 3 give "1.2.3" with no leading dot.
    const char* separator = "";
    for (int part : ProgramVersion().productVersion) {
        text.append(separator).append(std::to_string(part));
        separator = ".";
    }
    // Who holds the copyright and under which licence, as GNU programs say it.
    text += "\nCopyright (C) " BREVIKON_COPYRIGHT_HOLDER "\nLicense " BREVIKON_LICENCE_NAME;
    const std::string_view licence = BREVIKON_LICENCE_TEXT;
    // An empty licence text leaves the licence name without a trailing colon.
    if (!licence.empty())
        text.append(": ").append(licence);
    // How the log-in travels, which the build decides.
    return text.append("\nTLS: ").append(TlsModeText(kBuiltTlsMode)) + "\n";
}
