// The usage of brevikon.exe on Windows: the dialog with the system's own windows, the settings
// in the user's profile, the password protected by the system; no toolkit options, no key file,
// no manual page. /? asks for it as well, as it does of Windows' own commands.
#include "Usage.h"

#include "pop3/BuiltTls.h"

namespace {

constexpr std::string_view kHelpOptions[] = {"--help", "-h", "/?"};

} // namespace

std::span<const std::string_view> HelpOptions() {
    return kHelpOptions;
}

std::string UsageText() {
    return "Usage: brevikon\n"
           "       brevikon --batch\n" +
           std::string(kUsageSummary) +
           "\n"
           "Options:\n"
           "  /?, -h, --help  show this help and exit\n"
           "      --version   show the version, copyright and licence and exit\n"
           "      --batch     log in without a window, with the address and password that\n"
           "                  a log-in in the dialog stored with \"Save Password\" ticked;\n"
           "                  print the outcome on one line and exit with one of the\n"
           "                  statuses below\n"
           "The lines go to the console that brevikon was started from, or where its output\n"
           "is redirected.\n"
           "\n"
           "Environment:\n"
           "  BREVIKON_SERVER  \"host\" (port " +
           std::to_string(DefaultPort(kBuiltTlsMode)) +
           ") or \"host:port\": the POP3 server to log in\n"
           "                   to instead of the built-in one\n"
           "  USERPROFILE      the directory of pop3mail.ini; where it is not set, windir\n"
           "\n"
           "Files:\n"
           "  %USERPROFILE%\\pop3mail.ini\n"
           "      the stored address and the saved password, which Windows protects for\n"
           "      your account\n"
           "\n" +
           BatchStatusText() +
           "Example, in a batch file before a send: brevikon --batch || exit /b\n"
           "\n" +
           TlsUsageText();
}
