// The window messages the program's dialogs handle, as wxWidgets events. A dialog binds its
// handlers in its MessageMap; Default() in a handler gives the message its default processing.
#pragma once

#include <wx/event.h>

// A command of the system menu; the event's id is the command id. Default processing carries
// out the system's own commands (SC_CLOSE closes the window, as its close button does).
wxDECLARE_EVENT(wxEVT_SYSCOMMAND, wxCommandEvent);
