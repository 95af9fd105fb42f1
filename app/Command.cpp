/*
 * Settles the command line before the toolkit starts. The first reading picks out help, version,
 * batch or a refusal; a plain run has its arguments checked once more, and only kGoOn lets the
 * caller open the dialog.
 */
#include "Command.h"

#include "BatchLogIn.h"
#include "CommandLine.h"
#include "LoginSettings.h"
#include "Output.h"
#include "ParentConsole.h"
#include "framework/ToolkitOptions.h"
#include "settings/Secrets.h"

#include <cstdio>

namespace {

int RunBatch() {
    // Comes before the log-in reads the stored password into memory.
    ForbidCoreDumps();
    IgnoreBrokenPipes();
    HoldClosedStandardStreams();
    LoginSettings settings;
    return RunBatchLogIn(settings, stdout, stderr);
}

} // namespace

int RunCommand(int argc, char** argv) {
    // With argc 0 there is no name to skip and the span is empty; with argc 3 it covers argv[1]
    // and argv[2].
    const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                                 argc > 1 ? static_cast<size_t>(argc - 1) : 0);
    const CommandLine line = ReadOptionsBeforeToolkit(arguments);
    if (line.action == CommandLine::Action::Run)
        return CheckLeftoverArguments(SplitToolkitOptions(argc, argv).leftover);
    UseParentConsole(); // a line to write: the console's, where the program has none
    if (line.action == CommandLine::Action::Batch)
        return RunBatch();
    return Answer(line, stdout, stderr);
}

int CheckLeftoverArguments(std::span<const char* const> leftover) {
    const CommandLine refused = ReadLeftoverArguments(leftover);
    if (refused.action != CommandLine::Action::Run)
        UseParentConsole();
    return Answer(refused, stdout, stderr);
}
