/*
 * Reports one line as one Windows event, opening the event source for that call and closing it
 * afterwards; if the source cannot be opened, the line is dropped without a word.
 */
#include "EventLog.h"

#include <string>
#include <windows.h>

namespace {

constexpr char kEventSource[] = "Brevikon";
// The one event the program reports; its text is the line itself.
constexpr DWORD kEventId = 1;

WORD EventType(LinePriority priority) {
    switch (priority) {
    case LinePriority::kError:
        return EVENTLOG_ERROR_TYPE;
    case LinePriority::kWarning:
        return EVENTLOG_WARNING_TYPE;
    case LinePriority::kNotice:
    case LinePriority::kInfo:
        break;
    }
    // Notice and info share this type, as the event log has none between information and warning.
    return EVENTLOG_INFORMATION_TYPE;
}

} // namespace

void ReportToEventLog(LinePriority priority, std::string_view line) {
    HANDLE source = RegisterEventSourceA(nullptr, kEventSource);
    if (source == nullptr)
        return;
    // A string_view need not end in a null character, which ReportEventA expects of its strings,
    // so the line is copied.
    const std::string text(line);
    const char* strings[] = {text.c_str()};
    ReportEventA(source, EventType(priority), 0, kEventId, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
}
