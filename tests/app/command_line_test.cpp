// The two steps of reading the command line, and how a refused argument is shown.
#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

struct Case {
    std::vector<const char*> arguments;
    Action action;
    std::string refusal;
};

std::string Listed(const std::vector<const char*>& arguments) {
    std::string text;
    for (const char* argument : arguments)
        text += std::string(" [") + argument + "]";
    return text;
}

void Expect(CommandLine (*read)(std::span<const char* const>), const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const CommandLine line = read(c.arguments);
        EXPECT_EQ(line.action, c.action) << Listed(c.arguments);
        EXPECT_EQ(line.refusal, c.refusal) << Listed(c.arguments);
    }
}

std::string Refused(const std::string& what) {
    return "brevikon: " + what + "; see 'brevikon --help'";
}

TEST(CommandLineBeforeToolkit, TheFirstHelpOrVersionDecidesAndTheRestWaitsForTheToolkit) {
    Expect(ReadOptionsBeforeToolkit,
           {
               {{}, Action::Run, ""},
               {{"--help"}, Action::Help, ""},
               {{"-h"}, Action::Help, ""},
               {{"--version"}, Action::Version, ""},
               {{"--display=:1", "--version"}, Action::Version, ""},
               {{"--frob", "-h", "stray"}, Action::Help, ""},
               {{"--version", "--help"}, Action::Version, ""},
               {{"--help", "--version"}, Action::Help, ""},
               {{"--help", "--name"}, Action::Help, ""},
               // Not ours: the toolkit takes its own, and the second step refuses the rest.
               {{"--frob"}, Action::Run, ""},
               {{"--help=yes", "--hel", "-help", "--Version", "help"}, Action::Run, ""},
               {{"--display", ":1", "--name", "x"}, Action::Run, ""},
               {{"--", "--help"}, Action::Run, ""},
               {{"--", "--display"}, Action::Run, ""},
           });
}

TEST(CommandLineBeforeToolkit, BatchStartsNoToolkitSoEveryOtherArgumentIsRefused) {
    Expect(
        ReadOptionsBeforeToolkit,
        {
            {{"--batch"}, Action::Batch, ""},
            {{"--batch", "--"}, Action::Batch, ""},
            {{"--batch", "--batch"}, Action::Batch, ""},
            {{"--batch", "--help"}, Action::Help, ""},
            {{"--version", "--batch"}, Action::Version, ""},
            {{"--batch", "--frob"}, Action::Refuse, Refused("unknown option '--frob'")},
            {{"--display=:1", "--batch"}, Action::Refuse, Refused("unknown option '--display=:1'")},
            {{"--batch", "stray"}, Action::Refuse, Refused("unexpected argument 'stray'")},
            {{"--batch", "--", "--batch"},
             Action::Refuse,
             Refused("unexpected argument '--batch'")},
            // After "--" it is no option: the second step refuses it.
            {{"--", "--batch"}, Action::Run, ""},
        });
}

TEST(CommandLineBeforeToolkit, AToolkitOptionWithoutItsValueIsRefusedBeforeGtkDropsTheLine) {
    Expect(
        ReadOptionsBeforeToolkit,
        {
            {{"--display"}, Action::Refuse, Refused("option '--display' needs a value")},
            {{"--frob", "--name"}, Action::Refuse, Refused("option '--name' needs a value")},
            {{"--display=:1", "--class"},
             Action::Refuse,
             Refused("option '--class' needs a value")},
            {{"--gtk-module"}, Action::Refuse, Refused("option '--gtk-module' needs a value")},
            {{"--name", "--display"}, Action::Refuse, Refused("option '--display' needs a value")},
            {{"--display="}, Action::Run, ""},
            {{"--display", "--name"}, Action::Refuse, Refused("option '--name' needs a value")},
        });
}

TEST(CommandLineLeftover, NothingLeftRunsAndTheFirstArgumentLeftIsRefused) {
    Expect(ReadLeftoverArguments,
           {
               {{}, Action::Run, ""},
               {{"--"}, Action::Run, ""},
               {{"--frob"}, Action::Refuse, Refused("unknown option '--frob'")},
               {{"-x"}, Action::Refuse, Refused("unknown option '-x'")},
               {{"--help=yes"}, Action::Refuse, Refused("unknown option '--help=yes'")},
               {{"mailbox"}, Action::Refuse, Refused("unexpected argument 'mailbox'")},
               {{""}, Action::Refuse, Refused("unexpected argument ''")},
               {{"-"}, Action::Refuse, Refused("unexpected argument '-'")},
               {{"stray", "--frob"}, Action::Refuse, Refused("unexpected argument 'stray'")},
               {{"--frob", "stray"}, Action::Refuse, Refused("unknown option '--frob'")},
               {{"--", "--frob"}, Action::Refuse, Refused("unexpected argument '--frob'")},
               {{"--", "--"}, Action::Refuse, Refused("unexpected argument '--'")},
           });
}

TEST(ShownArgument, WhatCouldBreakTheLineOrTheTerminalIsEscaped) {
    const struct {
        std::string argument, shown;
    } cases[] = {
        {"--frob", "--frob"},
        {"--gr\xC3\xB6\xC3\x9F"
         "e",
         "--gr\xC3\xB6\xC3\x9F"
         "e"},
        {"\xF0\x9F\x93\xAE", "\xF0\x9F\x93\xAE"},
        {"--a\nb", "--a\\x0Ab"},
        {"\r\t", "\\x0D\\x09"},
        {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
        {"\x7F", "\\x7F"},
        {"it's", "it\\x27s"},
        {"a\\b", "a\\x5Cb"},
        {"\xC2\x9B"
         "31m",
         "\\xC2\\x9B31m"}, // C1 control sequence introducer
        {"\xE2\x80\xAE"
         "exe",
         "\\xE2\\x80\\xAEexe"},                       // right-to-left override
        {"\xFF\xFE", "\\xFF\\xFE"},                   // no UTF-8
        {"--x\xC3", "--x\\xC3"},                      // cut off
        {"\xC0\xAF", "\\xC0\\xAF"},                   // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},          // surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {std::string(64, 'x'), std::string(64, 'x')},
        {std::string(65, 'x'), std::string(64, 'x') + "..."},
        {std::string(100000, '\n'),
         [] {
             std::string s;
             for (int i = 0; i < 64; ++i)
                 s += "\\x0A";
             return s + "...";
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(c.argument), c.shown) << c.shown;
}

TEST(ShownArgument, NoByteOrPairOfBytesComesOutAsAControlCharacterOrQuote) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const std::string argument{static_cast<char>(first), static_cast<char>(second)};
            for (const char c : Shown(argument)) {
                const auto byte = static_cast<unsigned char>(c);
                ASSERT_TRUE(byte >= 0x20 && byte != 0x7F && byte != '\'')
                    << "bytes " << first << " " << second;
            }
        }
    }
}

} // namespace
