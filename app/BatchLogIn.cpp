#include "BatchLogIn.h"

#include "LocaleText.h"
#include "LoginSettings.h"
#include "Output.h"
#include "framework/StringTable.h"
#include "framework/TerminalText.h"
#include "pop3/LoginExchange.h"
#include "pop3/ServerAddress.h"
#include "settings/Secrets.h"
#include "settings/SettingsFormat.h"
#include "ui/LoginReports.h"
#include "ui/MessageTexts.h"

#include <clocale>
#include <cstdio>
#include <string>
#include <sysexits.h>

namespace {

// The one line a batch run prints, and how it ends.
struct Result {
    int status;
    LinePriority priority;
    std::string line;
};

// The box's texts on one line: the caption, then the body.
std::string OneLine(UINT caption, UINT body) {
    CString captionText, bodyText;
    LoadMessageText(captionText, caption);
    LoadMessageText(bodyText, body);
    std::string line = captionText.Bytes();
    const char last = line.empty() ? '\0' : line.back();
    line += last == '.' || last == '!' || last == '?' ? " " : ": ";
    return ForLocale(line + bodyText.Bytes());
}

// Nothing to log in with: the user has something to do before the timer can work.
Result NothingStored(const std::string& what) {
    return {EX_CONFIG, LinePriority::kWarning,
            "brevikon: " + what +
                "; one log-in in the dialog with \"Save Password\" ticked stores it"};
}

// The log-in with what was read from `path`, or what stands in its way; the connection is
// closed when this returns.
Result LogInWith(const SettingsRead& read, const std::string& path, const char* email,
                 const char* password, int replyWaitSeconds) {
    switch (read.found) {
    case SettingsFound::kRefused:
    case SettingsFound::kKeyLocked:
    case SettingsFound::kKeySilent:
        // ReadStoredSettings has said what stands in the way, at its priority.
        return {EX_CONFIG, LinePriority::kWarning, {}};
    case SettingsFound::kNoFile:
        return NothingStored("no settings file " + path);
    case SettingsFound::kNoAddress:
        return NothingStored(path + " holds no address");
    case SettingsFound::kNoPassword:
        return NothingStored("no saved password that can be used in " + path);
    case SettingsFound::kRead:
        break;
    }
    CLoginExchange exchange(replyWaitSeconds);
    const auto server = LoginServer();
    exchange.Run(server, email, password);
    const LoginReport& report = ReportOf(exchange.Outcome());
    // A server that TLS could not be started with is unreachable too, but someone has to look:
    // the line says why, in the TLS layer's words (texts of the program and its TLS library).
    if (exchange.TlsFailed())
        return {report.status, LinePriority::kError,
                ForLocale("brevikon: " + Shown(server->host) + ": " + exchange.TlsFailure())};
    return {report.status, report.priority, OneLine(report.caption, report.body)};
}

// Reads the settings and logs in with them.
Result LogIn(LoginSettings& app, int replyWaitSeconds) {
    app.FindSettingsDir();
    char email[kTextBufferSize] = {};
    char password[kTextBufferSize] = {};
    int saveFlag = 0;
    const SettingsRead read = app.ReadStoredSettings(saveFlag, email, password);
    const Result result = LogInWith(read, app.m_settingsDir.Bytes() + kSettingsFileName, email,
                                    password, replyWaitSeconds);
    WipeBytes(password, sizeof password);
    return result;
}

} // namespace

int RunBatchLogIn(LoginSettings& app, std::FILE* out, std::FILE* err, int replyWaitSeconds) {
    std::setlocale(LC_ALL, "");
    SetStringTable(MessageTextTable());

    // The line comes after the connection is closed: an output that blocks or fails holds no
    // connection to the server.
    const Result result = LogIn(app, replyWaitSeconds);
    std::FILE* stream = result.status == EX_OK ? out : err;
    if (!result.line.empty())
        WriteLine(stream, result.priority, result.line);
    return FinishWriting(stream, err, result.status);
}
