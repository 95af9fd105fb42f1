// Runs scripts/pop3-sandbox.sh (or another program) for DovecotServer: feeds it standard input
// through a pipe and collects what it writes to standard output and standard error.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace pop3test {

struct ScriptRun {
    int exitCode = -1; // the exit status; 128 + n when signal n ended it; -1 when not run
    std::string out;
    std::string err; // or why the program could not be run
};

// Runs argv[0], looked up in PATH, with the rest of argv as its arguments. The program and all
// it starts get no descriptor of the caller's but the three pipes. A program still running
// after `timeout` is killed.
ScriptRun RunScript(const std::vector<std::string>& argv, const std::string& input,
                    std::chrono::milliseconds timeout);

// The arguments that run the sandbox script with `args`.
std::vector<std::string> SandboxCommand(std::vector<std::string> args);

} // namespace pop3test
