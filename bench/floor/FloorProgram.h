// What the two floor programs share: the start-up of a wxWidgets program that shows one modal
// dialog and ends, and the log-in its OK makes.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

namespace floorbench {

// Starts the toolkit as Brevikon does (GDK_GL=disable unless set), runs `showDialog` once and
// ends. Returns the process's exit status.
int RunDialogProgram(int argc, char** argv, void (*showDialog)());

// The log-in with the address and password of the dialog's fields, on this thread; then ONE
// message box with the outcome ("Success" on success), then the dialog ends with wxID_OK.
void LogInAndEnd(wxDialog& dialog, const wxString& address, const wxString& password);

// The fields' values to start with: POP3_BENCH_USER and POP3_BENCH_PASSWORD, where set.
wxString PresetAddress();
wxString PresetPassword();

} // namespace floorbench
