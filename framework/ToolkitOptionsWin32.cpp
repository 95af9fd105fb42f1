// On Windows the toolkit takes no options from the command line: every argument is the
// program's.
#include "ToolkitOptions.h"

ToolkitCommandLine SplitToolkitOptions(int argc, char** argv) {
    ToolkitCommandLine line;
    for (int i = 1; i < argc; ++i)
        line.leftover.push_back(argv[i]);
    return line;
}

std::span<const std::string_view> ToolkitValueOptions() {
    return {};
}

const char* ToolkitOption(std::span<const char* const> /*options*/, std::string_view /*name*/) {
    return nullptr;
}
