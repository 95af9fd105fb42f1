// Where the program's lines about its settings go beside standard error, for a program that has
// none to show: on Windows the event log, under the program's own source "Brevikon" in the
// Application log, where users and their administrators look. On POSIX nothing more: standard
// error reaches the journal already, under the timer and in a desktop session alike.
#pragma once

#include "framework/LinePriority.h"

#include <string_view>

// Reports `line` as an event of the type that `priority` names (error, warning, information);
// a log that cannot be written to is left alone.
void ReportToEventLog(LinePriority priority, std::string_view line);
