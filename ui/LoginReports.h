// How each outcome of the log-in reaches the user: the texts of the dialog's one message box,
// and for `brevikon --batch` the exit status (after sysexits.h), the line's priority in the
// journal and the words its usage text lists the status with. The dialog, the batch log-in and
// the usage text all take them from this one table.
//
// Being offline is no fault of the log-in (the next run of a timer tries again); a refused
// log-in or a server that does not speak POP3 needs someone to look.
#pragma once

#include "MessageTexts.h"
#include "framework/LinePriority.h"
#include "pop3/LoginExchange.h"

#include <cstddef>
#include <sysexits.h>

struct LoginReport {
    LoginOutcome outcome;
    UINT body;             // the box's body, a message text; --batch's line ends with it
    UINT caption;          // the box's caption; --batch's line begins with it
    int status;            // --batch's exit status
    LinePriority priority; // --batch's line in the journal
    const char* summary;   // what the usage text says of the status
};

// One row for each outcome, in the order of LoginOutcome.
inline constexpr LoginReport kLoginReports[] = {
    {LoginOutcome::kLoggedIn, IDS_LOGGED_IN, IDS_SUCCESS, EX_OK, LinePriority::kInfo, "logged in"},
    {LoginOutcome::kBadLogin, IDS_BAD_LOGIN, IDS_CHECK_LOGIN, EX_NOPERM, LinePriority::kError,
     "wrong user name or password"},
    {LoginOutcome::kNoConnection, IDS_NET_ERROR, IDS_NO_CONNECTION, EX_UNAVAILABLE,
     LinePriority::kNotice, "no connection"},
    {LoginOutcome::kCommError, IDS_NET_ERROR, IDS_COMM_ERROR, EX_PROTOCOL, LinePriority::kError,
     "communication error"},
};

constexpr bool EveryOutcomeHasItsRow() {
    std::size_t row = 0;
    for (const LoginReport& report : kLoginReports) {
        if (static_cast<std::size_t>(report.outcome) != row++)
            return false;
    }
    // kCommError is the last outcome.
    return row == static_cast<std::size_t>(LoginOutcome::kCommError) + 1;
}
static_assert(EveryOutcomeHasItsRow(), "kLoginReports holds each outcome once, in its order");

// The row of `outcome`.
constexpr const LoginReport& ReportOf(LoginOutcome outcome) {
    return kLoginReports[static_cast<std::size_t>(outcome)];
}
