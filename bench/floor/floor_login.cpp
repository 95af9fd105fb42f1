// The toolkit's floor for Brevikon: the least wxWidgets program that does the same job. One
// dialog with the address, the password and a check box, OK (the default button) and Cancel; OK
// logs in with blocking calls on the user-interface thread (PopLogin.h), shows one box with the
// outcome and ends the program. The fields start with POP3_BENCH_USER and POP3_BENCH_PASSWORD
// where they are set, and the focus is then on OK; BREVIKON_SERVER names the server.
#include "FloorProgram.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

void ShowDialog() {
    wxDialog dialog(nullptr, wxID_ANY, "Brevikon floor");
    auto* address = new wxTextCtrl(&dialog, wxID_ANY, floorbench::PresetAddress());
    auto* password = new wxTextCtrl(&dialog, wxID_ANY, floorbench::PresetPassword(),
                                    wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    auto* save = new wxCheckBox(&dialog, wxID_ANY, "Save Password");
    save->SetValue(true);

    auto* fields = new wxBoxSizer(wxVERTICAL);
    fields->Add(address, wxSizerFlags().Expand().Border());
    fields->Add(password, wxSizerFlags().Expand().Border());
    fields->Add(save, wxSizerFlags().Border());
    fields->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand());
    address->SetMinSize(wxSize(320, -1));
    dialog.SetSizerAndFit(fields);

    dialog.Bind(
        wxEVT_BUTTON,
        [&](wxCommandEvent&) {
            floorbench::LogInAndEnd(dialog, address->GetValue(), password->GetValue());
        },
        wxID_OK);
    if (!address->IsEmpty())
        dialog.FindWindow(wxID_OK)->SetFocus();
    dialog.CentreOnScreen();
    dialog.ShowModal();
}

} // namespace

int main(int argc, char** argv) {
    return floorbench::RunDialogProgram(argc, argv, ShowDialog);
}
