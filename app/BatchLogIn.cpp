#include "BatchLogIn.h"

#include "CLoginApp.h"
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
#include <iconv.h>
#include <langinfo.h>
#include <string>
#include <sys/stat.h>

namespace {

struct Outcome {
    UINT body;
    UINT caption;
    int status;
};

// What the dialog's box says for an exchange that ended this way, and the status for it.
Outcome OutcomeOf(const CLoginExchange& exchange) {
    using Step = CLoginExchange::Step;
    if (exchange.LoggedIn())
        return {IDS_LOGGED_IN, IDS_SUCCESS, batch_status::kLoggedIn};
    if (!exchange.Succeeded(Step::kConnect))
        return {IDS_NET_ERROR, IDS_NO_CONNECTION, batch_status::kNoConnection};
    if (exchange.StepsRun() == Step::kPassReply + 1)
        return {IDS_BAD_LOGIN, IDS_CHECK_LOGIN, batch_status::kBadLogin};
    return {IDS_NET_ERROR, IDS_COMM_ERROR, batch_status::kCommError};
}

// Windows-1252 text in the encoding of the user's locale; a character the locale cannot show
// becomes the closest it can, or "?".
std::string ForLocale(const std::string& text) {
    const iconv_t conversion =
        iconv_open((std::string(nl_langinfo(CODESET)) + "//TRANSLIT").c_str(), "WINDOWS-1252");
    if (conversion == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0 &&
           iconv(conversion, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1)) {
        if (errno != EILSEQ || outLeft == 0)
            break;
        *to++ = '?'; // a byte that the code page leaves unassigned
        --outLeft;
        ++in;
        --inLeft;
    }
    iconv_close(conversion);
    out.resize(out.size() - outLeft);
    return out;
}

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

int NothingStored(const std::string& what) {
    std::fprintf(stderr,
                 "brevikon: %s; one log-in in the dialog with \"Save Password\" ticked stores it\n",
                 what.c_str());
    return batch_status::kNothingStored;
}

} // namespace

int RunBatchLogIn(CLoginApp& app) {
    std::setlocale(LC_ALL, "");
    SetStringTable(MessageTextTable());

    app.FindSettingsDir();
    const std::string path = app.m_settingsDir.Bytes() + kSettingsFileName;
    char email[kTextBufferSize] = {};
    char password[kTextBufferSize] = {};
    int saveFlag = 0;
    const bool read = app.ReadSettings(saveFlag, email, password);
    struct stat st;
    int status;
    if (app.m_settingsTroubleSaid) {
        status = batch_status::kNothingStored; // ReadSettings has said what stands in the way
    } else if (!read && stat(path.c_str(), &st) != 0) {
        status = NothingStored("no settings file " + path);
    } else if (!read) {
        status = NothingStored(path + " holds no address");
    } else if (password[0] == '\0') {
        status = NothingStored("no saved password that can be used in " + path);
    } else {
        CLoginExchange exchange;
        exchange.Run(LoginServer(), email, password);
        const Outcome outcome = OutcomeOf(exchange);
        std::FILE* stream = outcome.status == batch_status::kLoggedIn ? stdout : stderr;
        std::fprintf(stream, "%s\n", OneLine(outcome.caption, outcome.body).c_str());
        status = outcome.status;
    }
    WipeBytes(password, sizeof password);
    return status;
}
