// Where the minimized window draws its icon: centred in the client area, the odd pixel to the
// right and below. Signed division that truncates toward zero, so a client area smaller than
// the icon gives a negative offset (width 0, icon 32: -15).
#pragma once

constexpr int CentredIconOffset(int clientExtent, int iconExtent) {
    return (clientExtent - iconExtent + 1) / 2;
}
