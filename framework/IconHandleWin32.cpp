/*
 * IconHandle records each icon under its system handle in a static map, which ToolkitIcon searches
 * to get back from handle to icon.
 */
#include "Resources.h"

#include <map>

namespace {

// The icons handed out, by their system handle.
std::map<HICON, const wxIcon*>& Icons() {
    static std::map<HICON, const wxIcon*> icons;
    return icons;
}

} // namespace

HICON IconHandle(const wxIcon& icon) {
    const HICON handle = reinterpret_cast<HICON>(icon.GetHICON());
    // Keeps the address, not a copy, so the icon must outlive its entry.
    Icons()[handle] = &icon;
    return handle;
}

const wxIcon* ToolkitIcon(HICON icon) {
    const auto found = Icons().find(icon);
    return found == Icons().end() ? nullptr : found->second;
}
