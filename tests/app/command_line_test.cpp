// The two steps of reading the command line.
#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

// One row of a table: the arguments without the program name, the action they must lead to, and
// the whole refusal line, empty where nothing is refused.
struct Case {
    std::vector<const char*> arguments;
    Action action;
    std::string refusal;
};

// Puts each argument in brackets for the failure message, so that an empty one still shows:
// {"--display", ":1"} becomes " [--display] [:1]", and an empty list becomes an empty text.
std::string Listed(const std::vector<const char*>& arguments) {
    std::string text;
    for (const char* argument : arguments)
        text += std::string(" [") + argument + "]";
    return text;
}

// Takes the step under test as a function pointer, so that both steps share one form of table. The
// checks are EXPECTs, so a failing row does not hide the rows after it, and the refusal is
// compared in the Run, Help and Version rows too, where it must be empty.
void Expect(CommandLine (*read)(std::span<const char* const>), const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const CommandLine line = read(c.arguments);
        EXPECT_EQ(line.action, c.action) << Listed(c.arguments);
        EXPECT_EQ(line.refusal, c.refusal) << Listed(c.arguments);
    }
}

// Wraps the variable part in the fixed frame: "unknown option '-x'" becomes "brevikon: unknown
// option '-x'; see 'brevikon --help'". The rows thus pin the exact wording.
std::string Refused(const std::string& what) {
    return "brevikon: " + what + "; see 'brevikon --help'";
}

TEST(CommandLineBeforeToolkit, TheFirstHelpOrVersionDecidesAndTheRestWaitsForTheToolkit) {
    // Order decides between help and version, and unknown arguments before them are passed over.
    // In {"--help", "--name"} the missing value of "--name" no longer counts, because "--help"
    // came first. Only exact spellings match, and after "--" nothing is taken as an option.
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
    // A refusal waits until the line has been read: {"--display=:1", "--batch"} is refused
    // although "--batch" comes second, and a later "--help" still wins over "--batch". The first
    // "--" itself is accepted, but what follows it is a plain argument, hence "unexpected
    // argument" and not "unknown option" for the second "--batch".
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
    // The option named is the one that ends the line. In {"--name", "--display"} that is
    // "--display", so the complaint is not about "--name". An equals sign with nothing after it
    // counts as a value, so "--display=" runs.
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
    // Only the first leftover is reported, and its form picks the wording: a dash with more after
    // it is an option, while "-" alone and the empty string are arguments. One leading "--" is
    // dropped and turns the rest into plain arguments, so a second "--" is itself refused.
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

} // namespace
