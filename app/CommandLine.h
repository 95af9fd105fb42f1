// The program's command line, read in two steps around the start of the toolkit.
//
// Before the toolkit starts: the options that need no display (--help, -h, --version, --batch;
// on Windows also /?, app/Usage.h).
// They are answered at once, without GTK and without a window. Everything else is left for the
// toolkit, except beside --batch, which starts no toolkit: there every other argument is refused.
// Once GTK has taken its own options (--display, --name, --gtk-module...): whatever is left over
// is refused, since the program itself takes no further options and no operands.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <sysexits.h>

struct CommandLine {
    enum class Action {
        Run,     // open the dialog
        Help,    // print the usage
        Version, // print the name, version, copyright and licence
        Batch,   // log in without any window (app/BatchLogIn.h)
        Refuse,  // a usage error: `refusal` says what
    };
    Action action = Action::Run;
    // For Refuse: the one line for standard error, without its line break.
    std::string refusal;
};

// The program's command, which starts each line it writes to standard error.
constexpr const char* kCommandName = "brevikon";

// The exit status of a refused command line.
constexpr int kUsageStatus = EX_USAGE;
// What Answer returns for Action::Run: the program goes on.
constexpr int kGoOn = -1;

// The first step, on the arguments after the program name: the first of the help options
// (app/Usage.h) and --version decides, wherever it stands before a "--"; else --batch before a
// "--" asks for the batch log-in, and any other argument beside it is refused as
// ReadLeftoverArguments does. Else a GTK option that takes a value (--display, --name...)
// standing last without one, and no "--" before it, is refused: GTK would drop its whole command
// line. Any other argument is left for the toolkit and the second step.
CommandLine ReadOptionsBeforeToolkit(std::span<const char* const> arguments);

// The second step, on the arguments the toolkit left over (the program name not among them).
// A "--" ends the options and is itself dropped; the first other argument is refused: as an
// unknown option when it starts with '-' before any "--", else as an unexpected argument.
CommandLine ReadLeftoverArguments(std::span<const char* const> arguments);

// Does what `line` asks: prints the usage or the version to `out`, or the refusal to `err`.
// Returns the exit status (EX_OK; EX_IOERR when the usage or version could not be written, said
// on `err`; or kUsageStatus), or kGoOn for Action::Run and Action::Batch.
int Answer(const CommandLine& line, std::FILE* out, std::FILE* err);

// The text of --version: the name and version, the copyright holder and the licence, on three
// lines, ending in a line break. That of --help is the platform's (app/Usage.h).
std::string VersionText();
