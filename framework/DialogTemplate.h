// Dialog templates as data: the window's caption, size and styles and its controls in template
// order, which is also their tab order. Positions and sizes are in dialog units; styles carry
// the classic style bits, which the dialog maps onto the toolkit's controls.
#pragma once

#include "AfxTypes.h"

#include <cstdint>
#include <span>

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
// Dialog styles.
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
// Button styles.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_GROUPBOX = 0x7;
// Edit styles.
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_PASSWORD = 0x20;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
// Static styles.
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
constexpr DWORD SS_BITMAP = 0xE;
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr DWORD SS_SUNKEN = 0x1000;

enum class ControlKind { PushButton, CheckBox, GroupBox, Edit, Static };

struct ControlTemplate {
    ControlKind kind;
    int id;           // -1 for controls that nobody addresses
    const char* text; // Windows-1252; for a bitmap control the text is unused
    int x, y, cx, cy;
    DWORD style;
    int resource = 0; // bitmap resource of an SS_BITMAP static
    // The same picture drawn at twice the pixels, for a screen at scale 2; 0 for none.
    int resource2x = 0;
};

// What assistive technologies (a screen reader) are told about a control beyond what the control
// shows itself: which static text names a field or describes it, whatever the template order, or
// the name of a picture.
enum class Accessible { LabelFor, DescriptionFor, Name };

struct AccessibleTemplate {
    Accessible kind;
    int control;                // index in the controls: the static text, or the named control
    int field = -1;             // index of the field it names or describes
    const char* name = nullptr; // Windows-1252, for Name
};

struct DialogTemplate {
    UINT id;
    const char* caption; // Windows-1252
    int cx, cy;
    DWORD style;
    DWORD exStyle;
    std::span<const ControlTemplate> controls;
    std::span<const AccessibleTemplate> accessibility = {};
};
