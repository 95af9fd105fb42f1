// The command line of the program, the same on every platform: both entry points (the command
// `brevikon` of app/FrontPosix.cpp and the windowed program of app/main.cpp) call it first. It
// answers --help, --version and --batch and refuses what nobody takes, each with the lines of
// app/CommandLine.h, before any window library is asked for anything.
#pragma once

#include <span>

// Reads the command line `argv` (argv[0] the program's name): returns the exit status where it
// has been answered (the usage, the version, a refusal, or the whole batch log-in), or kGoOn
// (app/CommandLine.h) where the dialog is to open; then every argument is one of the toolkit's
// own options, which the toolkit's start takes.
int RunCommand(int argc, char** argv);

// The check of the arguments that the toolkit left over (WinMainOptions::checkArguments): the
// exit status of their refusal, or kGoOn.
int CheckLeftoverArguments(std::span<const char* const> leftover);
