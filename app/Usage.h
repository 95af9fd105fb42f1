// The text of --help, which describes the program of its own platform (UsagePosix.cpp,
// UsageWin32.cpp), and the options that ask for it there.
#pragma once

#include <span>
#include <string>
#include <string_view>

// The whole usage, ending in a line break; each line fits 80 columns.
std::string UsageText();

// What the program does, in the two lines after the usage's synopsis.
inline constexpr const char* kUsageSummary =
    "Logs in to the VELDRA mailbox over POP3 before you send e-mail: one dialog asks\n"
    "for the address and the password, one message box tells the outcome.\n";

// The lines of the usage that give --batch's exit statuses, the same on every platform.
std::string BatchStatusText();

// The lines of the usage that say how the log-in travels, which the build decides.
std::string TlsUsageText();

// The arguments that ask for the usage: -h and --help, and on Windows also /?.
std::span<const std::string_view> HelpOptions();
