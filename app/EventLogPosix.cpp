#include "EventLog.h"

void ReportToEventLog(LinePriority /*priority*/, std::string_view /*line*/) {}
