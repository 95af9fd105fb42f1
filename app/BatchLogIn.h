// `brevikon --batch`: the log-in of the dialog's OK without any window, for scripts, mail tools and
// timers. It logs in with the address and password that an earlier log-in in the dialog stored
// with "Save Password" ticked, prints the outcome as the box would show it (caption and body on
// one line, in the locale's encoding: standard output for success, standard error for a failure),
// never writes the settings file and ends with a status after sysexits.h.
#pragma once

class CLoginApp;

// The exit statuses of a batch log-in.
namespace batch_status {
constexpr int kLoggedIn = 0;
constexpr int kUsage = 64;         // EX_USAGE: an unknown option
constexpr int kNoConnection = 69;  // EX_UNAVAILABLE
constexpr int kCommError = 76;     // EX_PROTOCOL
constexpr int kBadLogin = 77;      // EX_NOPERM: wrong user name or password
constexpr int kNothingStored = 78; // EX_CONFIG: no file, no address or no saved password
} // namespace batch_status

// Runs the batch log-in with `app`'s settings and returns the exit status. Needs no display.
int RunBatchLogIn(CLoginApp& app);
