// The syslog priorities of the lines the program writes: where a line goes to the systemd
// journal, it carries its priority (app/Output.h).
#pragma once

enum class LinePriority { kError = 3, kWarning = 4, kNotice = 5, kInfo = 6 };
