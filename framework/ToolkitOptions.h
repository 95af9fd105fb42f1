// GTK's own options on the program's command line (--display, --name, --class, --gtk-module,
// --g-fatal-warnings), told apart from the program's arguments before the toolkit starts, so
// that an argument nobody takes is refused the same way with a display and without one, and
// before any display is opened.
#pragma once

#include <span>
#include <string_view>
#include <vector>

struct ToolkitCommandLine {
    // GTK's own options with their values, in their order: what the toolkit's start gets.
    std::vector<const char*> toolkit;
    // Everything else after argv[0], in its order: a "--" and all that follows it, any other
    // argument, and GTK's options with bytes beyond ASCII, which GTK cannot read.
    std::vector<const char*> leftover;
};

// Splits the arguments after argv[0] as GTK's start would take them.
ToolkitCommandLine SplitToolkitOptions(int argc, char** argv);

// GTK's own options that take a value ("--name=VALUE" or "--name VALUE"). GTK's debugging
// options, which only its debugging builds have, are none of them: the program refuses them.
std::span<const std::string_view> ToolkitValueOptions();

// The value of GTK's option `name` among `options` (SplitToolkitOptions' `toolkit`), or null.
const char* ToolkitOption(std::span<const char* const> options, std::string_view name);
