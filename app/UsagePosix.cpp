// The usage of the command `brevikon` on a Linux desktop: the dialog on GTK, the settings under
// the XDG directories, the key file and the manual page.
#include "Usage.h"

#include "pop3/BuiltTls.h"

namespace {

constexpr std::string_view kHelpOptions[] = {"--help", "-h"};

} // namespace

std::span<const std::string_view> HelpOptions() {
    return kHelpOptions;
}

std::string UsageText() {
    return "Usage: brevikon [GTK-OPTION...]\n"
           "       brevikon --batch\n" +
           std::string(kUsageSummary) +
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version, copyright and licence and exit\n"
           "      --batch    log in without a window, with the address and password that a\n"
           "                 log-in in the dialog stored with \"Save Password\" ticked; print\n"
           "                 the outcome on one line and exit with one of the statuses below\n"
           "GTK's own options are taken too, e.g. --display=DISPLAY, --name=NAME,\n"
           "--class=CLASS, --gtk-module=MODULES, --g-fatal-warnings.\n"
           "\n"
           "Environment:\n"
           "  BREVIKON_SERVER  \"host\" (port " +
           std::to_string(DefaultPort(kBuiltTlsMode)) +
           ") or \"host:port\": the POP3 server to log in\n"
           "                   to instead of the built-in one\n"
           "  XDG_CONFIG_HOME  holds brevikon/pop3mail.ini instead of ~/.config\n"
           "  XDG_DATA_HOME    holds brevikon/settings.key instead of ~/.local/share\n"
           "  USERPROFILE, windir  where set, the directory of pop3mail.ini instead\n"
           "\n"
           "Files:\n"
           "  ~/.config/brevikon/pop3mail.ini\n"
           "      the stored address and, sealed, the saved password\n"
           "  ~/.local/share/brevikon/settings.key\n"
           "      the key that seals the password where no keyring answers\n"
           "\n" +
           BatchStatusText() +
           "Example, before a send: brevikon --batch && msmtp -t <message.eml\n"
           "\n" +
           TlsUsageText() + "See brevikon(1) for more.\n";
}
