// Data exchange between a dialog's members and its controls, in both directions.
#pragma once

#include "AfxTypes.h"
#include "CString.h"

class CDialog;
class CWnd;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    // TRUE: from the controls into the members (save); FALSE: from the members into the
    // controls (load).
    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
};

// First run: attaches the control with that id to `control`.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Load: the control's text from `value`; save: the control's whole text into `value`.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// Load: the check box is ticked when `value` is 1; save: 1 for ticked, 0 for not.
void DDX_Check(CDataExchange* pDX, int id, int& value);
