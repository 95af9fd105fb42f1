/*
 * Lets tests drive modal dialogs without a user. ModalRecorder::Enter() notes each dialog as it is
 * about to open and either answers a message box itself or queues the test's actions for the
 * dialog's own event loop. RunDialog() supplies those actions for one DoModal() call, and the
 * small helpers below are what such actions use to fill in and press controls.
 */
#include "GuiTest.h"

#include "framework/InputBlock.h"
#include "framework/MessageBox.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>

int ModalRecorder::Enter(wxDialog* dialog) {
    if (auto* box = dynamic_cast<MessageBoxWindow*>(dialog)) {
        ShownBox shown;
        shown.body = box->Body();
        shown.caption = box->Caption();
        wxWindow* owner = box->GetParent();
        shown.hasOwner = owner != nullptr;
        shown.ownerBlocked = owner && !TakesInput(*owner);
        shown.ownerEnabled = owner && owner->IsEnabled();
        shown.when = std::chrono::steady_clock::now();
        boxes.push_back(shown);
        // The box is already in the list, but not on screen, when this is called.
        if (onBox)
            onBox(shown);
        if (onShownBox) {
            // Copied, so the queued call still works after the member is reset. It runs once
            // events are processed, when the dialog is up; wxID_NONE lets it open.
            auto actions = onShownBox;
            wxTheApp->CallAfter([actions, dialog] { actions(*dialog); });
            return wxID_NONE;
        }
        return wxID_OK;
    }
    ++dialogsShown;
    if (onDialog) {
        auto actions = onDialog;
        wxTheApp->CallAfter([actions, dialog] { actions(*dialog); });
    }
    return wxID_NONE;
}

INT_PTR RunDialog(ModalRecorder& recorder, CDialog& dialog,
                  std::function<void(wxDialog&)> actions) {
    // The actions must end the dialog, or DoModal() does not return.
    recorder.onDialog = std::move(actions);
    const INT_PTR result = dialog.DoModal();
    recorder.onDialog = nullptr;
    return result;
}

void SetText(wxDialog& dialog, int id, const wxString& text) {
    // The id must belong to a text control, as the cast is not checked. SetValue also sends a text
    // event, so the dialog's handlers run.
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id))->SetValue(text);
}

wxString GetText(wxDialog& dialog, int id) {
    return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id))->GetValue();
}

void SetChecked(wxDialog& dialog, int id, bool checked) {
    // Unlike SetText(), this sends no event.
    dynamic_cast<wxCheckBox*>(dialog.FindWindow(id))->SetValue(checked);
}

void Click(wxDialog& dialog, int id) {
    wxWindow* button = dialog.FindWindow(id);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    // Handlers run before this returns; the button's enabled state is not consulted here.
    button->ProcessWindowEvent(click);
}

void Pump(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (std::chrono::steady_clock::now() < end) {
        // Waits at most 10 ms for an event, so the end time is checked regularly even when nothing
        // happens.
        if (loop)
            loop->DispatchTimeout(10);
        wxTheApp->ProcessPendingEvents();
    }
}
