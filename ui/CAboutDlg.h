// CAboutDlg: the About box, which names the tool and its version. It has nothing to set and
// closes with OK, Enter, Esc or the close button.
#pragma once

#include "framework/CDialog.h"

extern const DialogTemplate kAboutDialogTemplate;

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
