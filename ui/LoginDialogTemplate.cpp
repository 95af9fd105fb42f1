// The log-in dialog's template: 271 x 173 dialog units, its controls in tab order.
#include "CLoginDlg.h"
#include "ResourceIds.h"

#include <iterator>

namespace {

// Describes the log-in dialog as constant data: one row per control, then rows that tie labels, a
// hint and a name to those controls by their index, and last the template object that joins both
// tables with the window's caption, size and styles. Control rows and index names must keep the
// same order, because the accessibility rows find a control only by its place.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The controls' places in the template.
enum : int {
    // Counting starts at 0, so kEmail is 2 and kEmailLabel 10, which makes kControlCount 11. A new
    // control needs its name here at the same place as its row.
    kOK,
    kCancel,
    kEmail,
    kEmailHint,
    kPassword,
    kPasswordLabel,
    kFieldsGroup,
    kSavePassword,
    kLogo,
    kIntro,
    kEmailLabel,
    kControlCount
};

constexpr ControlTemplate kControls[] = {
    {ControlKind::PushButton, IDOK, "OK", 214, 136, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::PushButton, IDCANCEL, "Abbrechen", 214, 152, 50, 14,
     kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {ControlKind::Edit, IDC_EMAIL, "", 34, 114, 142, 12,
     kChild | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Static, -1, "(z.B.: kunde@veldra.example)", 35, 103, 121, 8,
     kChild | SS_LEFTNOWORDWRAP | WS_GROUP},
    {ControlKind::Edit, IDC_PASSWORD, "", 34, 137, 142, 12,
     kChild | ES_LEFT | ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Static, -1, "Kennwort f\xFCr diese E-Mail-Adresse", 34, 129, 111, 8,
     kChild | SS_LEFT | WS_GROUP},
    {ControlKind::GroupBox, -1, "", 21, 88, 174, 78, kChild | BS_GROUPBOX},
    {ControlKind::CheckBox, IDC_SAVE_PASSWORD, "Save Password", 33, 152, 65, 10,
     kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Static, -1, "", 70, 7, 132, 51, kChild | SS_BITMAP | SS_SUNKEN | WS_BORDER,
     IDB_LOGO, IDB_LOGO_2X},
    {ControlKind::Static, -1,
     "Dieses Zusatzprogramm meldet Sie bei Ihren VELDRA Mailboxen an. Bitte starten Sie das "
     "Programm, bevor Sie Ihre E-Mails senden.",
     27, 66, 218, 20, kChild | SS_CENTER | WS_GROUP},
    {ControlKind::Static, -1, "Ihre E-Mail-Adresse", 34, 95, 133, 8, kChild | SS_LEFT | WS_GROUP},
};
// Compares the counts only: two swapped rows still compile, yet a label would then name the wrong
// field.
static_assert(std::size(kControls) == kControlCount);

// The labels stand after the fields in the template: which one names which field is said here.
constexpr AccessibleTemplate kAccessibility[] = {
    {Accessible::LabelFor, kEmailLabel, kEmail},
    {Accessible::DescriptionFor, kEmailHint, kEmail},
    {Accessible::LabelFor, kPasswordLabel, kPassword},
    {Accessible::Name, kLogo, -1, "VELDRA"},
};

} // namespace

// Both buttons fit the 271 x 173 area: they end at 214 + 50 = 264 across, and Cancel at 152 + 14 =
// 166 down.
const DialogTemplate kLoginDialogTemplate = {
    IDD_LOGIN_DIALOG,
    "VELDRA Brevikon",
    271,
    173,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,
    kControls,
    kAccessibility,
};
