// `brevikon --batch`: the log-in of the dialog's OK without any window, for scripts, mail tools and
// timers. It logs in with the address and password that an earlier log-in in the dialog stored
// with "Save Password" ticked, prints the outcome as the box would show it (caption and body on
// one line, in the locale's encoding: standard output for success, standard error for a failure)
// once the connection is closed, never writes the settings file and ends with a status after
// sysexits.h: its outcome's (ui/LoginReports.h: EX_OK logged in, EX_NOPERM a wrong or refused
// log-in, EX_UNAVAILABLE no connection, EX_PROTOCOL a communication error), or
//   EX_CONFIG      nothing stored to log in with; no connection is made
//   EX_IOERR       logged in, but the line could not be written
#pragma once

#include "pop3/ReplyWait.h"

#include <cstdio>

class LoginSettings;

// Runs the batch log-in with `app`'s settings, writes its line to `out` or `err` and returns the
// exit status. Each reply of the server may take `replyWaitSeconds`. Needs no display.
int RunBatchLogIn(LoginSettings& app, std::FILE* out, std::FILE* err,
                  int replyWaitSeconds = kReplyWaitSeconds);
