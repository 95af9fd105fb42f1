/*
 * Sorts the command line into what GTK's start takes and what is left for the program, then finds
 * single values in GTK's share. Both steps use the same list of options with values, so they agree
 * on which argument is a value and which an option. The results point into the caller's argument
 * strings, which must outlive them.
 */
#include "ToolkitOptions.h"

#include <algorithm>

namespace {

constexpr std::string_view kToolkitValueOptions[] = {"--display", "--name", "--class",
                                                     "--gtk-module"};
constexpr std::string_view kToolkitFlagOptions[] = {"--g-fatal-warnings"};

bool IsOneOf(std::span<const std::string_view> options, std::string_view argument) {
    return std::find(options.begin(), options.end(), argument) != options.end();
}

// "--name=VALUE" for one of GTK's options with a value.
bool IsWithValue(std::string_view argument) {
    // The whole name before the first '=' must match, so "--names=x" is refused, while
    // "--name=a=b" has the value "a=b".
    const size_t equals = argument.find('=');
    return equals != std::string_view::npos &&
           IsOneOf(kToolkitValueOptions, argument.substr(0, equals));
}

// GTK reads its options' values in the C locale (wxWidgets keeps GTK from setting one), where it
// cannot convert a byte beyond ASCII: it would then take none of its options.
bool IsAscii(std::string_view argument) {
    return std::all_of(argument.begin(), argument.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

ToolkitCommandLine SplitToolkitOptions(int argc, char** argv) {
    ToolkitCommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            line.leftover.insert(line.leftover.end(), argv + i, argv + argc);
            break;
        }
        // Without a following ASCII value the bare option goes to leftover, and the next argument
        // is judged by itself in the next round.
        const bool withNext =
            IsOneOf(kToolkitValueOptions, argument) && i + 1 < argc && IsAscii(argv[i + 1]);
        // Testing the argument itself catches a byte beyond ASCII in the "--name=VALUE" form.
        if (IsAscii(argument) &&
            (withNext || IsWithValue(argument) || IsOneOf(kToolkitFlagOptions, argument))) {
            line.toolkit.push_back(argv[i]);
            if (withNext)
                line.toolkit.push_back(argv[++i]);
        } else {
            line.leftover.push_back(argv[i]);
        }
    }
    return line;
}

std::span<const std::string_view> ToolkitValueOptions() {
    return kToolkitValueOptions;
}

const char* ToolkitOption(std::span<const char* const> options, std::string_view name) {
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string_view option = options[i];
        // The first occurrence wins. Requiring '=' right after the name keeps a longer option name
        // from matching.
        if (option.size() > name.size() && option.starts_with(name) && option[name.size()] == '=')
            return options[i] + name.size() + 1;
        if (!IsOneOf(kToolkitValueOptions, option) || i + 1 == options.size())
            continue;
        // Values of other options are skipped too: in "--class --name=x" the second argument is
        // the class, not a name.
        ++i; // the option's value
        if (option == name)
            return options[i];
    }
    return nullptr;
}
