#include "BatchLogIn.h"

#include "LocaleText.h"
#include "LoginSettings.h"
#include "Output.h"
#include "framework/StringTable.h"
#include "pop3/LoginExchange.h"
#include "pop3/ServerAddress.h"
#include "settings/Secrets.h"
#include "settings/SettingsFormat.h"
#include "ui/LoginReports.h"
#include "ui/MessageTexts.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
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

// Reads the settings and runs the exchange; the connection is closed when this returns.
Result LogIn(LoginSettings& app) {
    app.FindSettingsDir();
    const std::string path = app.m_settingsDir.Bytes() + kSettingsFileName;
    char email[kTextBufferSize] = {};
    char password[kTextBufferSize] = {};
    int saveFlag = 0;
    const bool read = app.ReadSettings(saveFlag, email, password);
    struct stat st;
    Result result;
    if (app.m_settingsTroubleSaid) {
        // ReadSettings has said what stands in the way.
        result = {EX_CONFIG, LinePriority::kWarning, {}};
    } else if (!read && stat(path.c_str(), &st) != 0) {
        result = NothingStored("no settings file " + path);
    } else if (!read) {
        result = NothingStored(path + " holds no address");
    } else if (password[0] == '\0') {
        result = NothingStored("no saved password that can be used in " + path);
    } else {
        CLoginExchange exchange;
        exchange.Run(LoginServer(), email, password);
        const LoginReport& report = ReportOf(exchange.Outcome());
        result = {report.status, report.priority, OneLine(report.caption, report.body)};
    }
    WipeBytes(password, sizeof password);
    return result;
}

} // namespace

int RunBatchLogIn(LoginSettings& app, std::FILE* out, std::FILE* err) {
    std::setlocale(LC_ALL, "");
    SetStringTable(MessageTextTable());

    // The line comes after the connection is closed: an output that blocks or fails holds no
    // connection to the server.
    const Result result = LogIn(app);
    std::FILE* stream = result.status == EX_OK ? out : err;
    if (!result.line.empty())
        WriteLine(stream, result.priority, result.line);
    return FinishWriting(stream, err, result.status);
}
