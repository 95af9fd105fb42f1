#include "BatchLogIn.h"

#include "LocaleText.h"
#include "LoginSettings.h"
#include "Output.h"
#include "framework/StringTable.h"
#include "pop3/LoginExchange.h"
#include "pop3/ServerAddress.h"
#include "settings/Secrets.h"
#include "settings/SettingsFormat.h"
#include "ui/MessageTexts.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sysexits.h>

namespace {

// What --batch reports for each way the exchange can end: the box's texts, the exit status and
// the line's priority in the journal. Being offline is no fault of the log-in (the next run tries
// again); a refused log-in or a server that does not speak POP3 needs someone to look.
struct Report {
    LoginOutcome outcome;
    UINT body;
    UINT caption;
    int status;
    LinePriority priority;
};
constexpr Report kReports[] = {
    {LoginOutcome::kLoggedIn, IDS_LOGGED_IN, IDS_SUCCESS, EX_OK, LinePriority::kInfo},
    {LoginOutcome::kBadLogin, IDS_BAD_LOGIN, IDS_CHECK_LOGIN, EX_NOPERM, LinePriority::kError},
    {LoginOutcome::kNoConnection, IDS_NET_ERROR, IDS_NO_CONNECTION, EX_UNAVAILABLE,
     LinePriority::kNotice},
    {LoginOutcome::kCommError, IDS_NET_ERROR, IDS_COMM_ERROR, EX_PROTOCOL, LinePriority::kError},
};

// Every outcome has its row.
const Report& ReportOf(LoginOutcome outcome) {
    const Report* report = std::begin(kReports);
    while (report->outcome != outcome && report + 1 != std::end(kReports))
        ++report;
    return *report;
}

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
Result LogIn(LoginSettings& app, int replyWaitSeconds) {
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
        CLoginExchange exchange(replyWaitSeconds);
        exchange.Run(LoginServer(), email, password);
        const Report& report = ReportOf(exchange.Outcome());
        result = {report.status, report.priority, OneLine(report.caption, report.body)};
    }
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
