/*
 * The handle is the icon's own address, valid only while that wxIcon lives.
 */
#include "Resources.h"

HICON IconHandle(const wxIcon& icon) {
    return &icon;
}

const wxIcon* ToolkitIcon(HICON icon) {
    return icon;
}
