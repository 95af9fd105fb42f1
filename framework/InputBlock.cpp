/*
 * A static list of weak window references stands beside the toolkit's grab: a block adds its
 * top-level window and removes it at its end, and TakesInput searches the list.
 */
#include "InputBlock.h"

#include <algorithm>
#include <vector>
#include <wx/toplevel.h>

namespace {

// The top-level windows that stand under a block, once per block.
std::vector<wxWeakRef<wxWindow>>& Blocked() {
    static std::vector<wxWeakRef<wxWindow>> blocked;
    return blocked;
}

} // namespace

InputBlock::InputBlock(wxWindow* window)
    : m_window(window ? wxGetTopLevelParent(window) : nullptr), m_grab(GrabInput()) {
    Blocked().push_back(m_window);
}

InputBlock::~InputBlock() {
    ReleaseInput(m_grab);
    auto& blocked = Blocked();
    const auto mine = std::find_if(blocked.rbegin(), blocked.rend(),
                                   [this](const auto& w) { return w.get() == m_window.get(); });
    // Only the newest match goes, so nested blocks hold: [A, B, A] becomes [A, B] and A stays
    // blocked. A reverse iterator's base() lies one past its element, hence std::next.
    if (mine != blocked.rend())
        blocked.erase(std::next(mine).base());
    // Windows that have gone meanwhile.
    std::erase_if(blocked, [](const wxWeakRef<wxWindow>& w) { return w.get() == nullptr; });
}

bool TakesInput(const wxWindow& window) {
    if (!window.IsEnabled())
        return false;
    const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(&window));
    const auto& blocked = Blocked();
    return std::none_of(blocked.begin(), blocked.end(),
                        [top](const wxWeakRef<wxWindow>& w) { return w.get() == top; });
}
