#include "TemplateLayout.h"

#include <algorithm>
#include <climits>

namespace {

// One axis of the arrangement: each control's extent along it and across it.
struct Span {
    int begin, end;           // along the axis, end exclusive
    int crossBegin, crossEnd; // across it
    int growth;               // how much longer the control has to become
};

bool Overlap(int aBegin, int aEnd, int bBegin, int bEnd) {
    return aBegin < bEnd && bBegin < aEnd;
}

struct Moves {
    std::vector<int> shift;  // how far each control moves along the axis
    std::vector<int> growth; // how much longer it becomes
    int length;              // of the client area
};

// Moves and lengthens the controls along one axis. A gap between two controls takes up growth
// down to `spacing`; with a negative `spacing` it takes up none. `holds[g]` lists what group box
// g holds; `margin[g]` is the smallest margin its contents keep to its far edge.
Moves Stretch(const std::vector<Span>& spans, const std::vector<std::vector<size_t>>& holds,
              const std::vector<int>& margin, int spacing, int length) {
    const size_t n = spans.size();
    Moves m{std::vector<int>(n, 0), std::vector<int>(n, 0), length};
    for (size_t i = 0; i < n; ++i)
        m.growth[i] = spans[i].growth;
    const auto slack = [spacing](int gap) { return spacing < 0 ? 0 : std::max(0, gap - spacing); };
    const auto farEnd = [&](size_t i) { return spans[i].end + m.shift[i] + m.growth[i]; };
    // Each pass only raises shifts and growths, and what one control's move depends on is never
    // moved by it in turn: the arrangement settles within n passes.
    for (size_t pass = 0; pass <= n; ++pass) {
        bool changed = false;
        for (size_t j = 0; j < n; ++j) {
            int shift = 0;
            for (size_t i = 0; i < n; ++i)
                if (i != j && spans[i].end <= spans[j].begin &&
                    Overlap(spans[i].crossBegin, spans[i].crossEnd, spans[j].crossBegin,
                            spans[j].crossEnd))
                    shift = std::max(shift, m.shift[i] + m.growth[i] -
                                                slack(spans[j].begin - spans[i].end));
            int growth = spans[j].growth;
            for (size_t c : holds[j])
                growth = std::max(growth, farEnd(c) + margin[j] - spans[j].end - shift);
            if (shift != m.shift[j] || growth != m.growth[j]) {
                m.shift[j] = shift;
                m.growth[j] = growth;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    // The client area keeps the smallest margin any control had to its far edge.
    int clientMargin = INT_MAX;
    for (const Span& s : spans)
        clientMargin = std::min(clientMargin, length - s.end);
    clientMargin = std::max(0, clientMargin);
    for (size_t i = 0; i < n; ++i)
        if (m.shift[i] + m.growth[i] > 0)
            m.length = std::max(m.length, farEnd(i) + clientMargin);
    return m;
}

std::vector<int> Margins(const std::vector<Span>& spans,
                         const std::vector<std::vector<size_t>>& holds) {
    std::vector<int> margin(spans.size(), 0);
    for (size_t g = 0; g < spans.size(); ++g) {
        int smallest = INT_MAX;
        for (size_t c : holds[g])
            smallest = std::min(smallest, spans[g].end - spans[c].end);
        margin[g] = holds[g].empty() ? 0 : smallest;
    }
    return margin;
}

} // namespace

Arrangement ArrangeControls(const std::vector<PlacedRect>& controls, const wxSize& client,
                            int spacing) {
    const size_t n = controls.size();
    std::vector<std::vector<size_t>> holds(n);
    for (size_t g = 0; g < n; ++g)
        if (controls[g].group)
            for (size_t c = 0; c < n; ++c)
                if (c != g && controls[g].rect.Contains(controls[c].rect))
                    holds[g].push_back(c);

    // Across first: a text that grows to the right may then stand over other controls below it.
    std::vector<Span> across(n);
    for (size_t i = 0; i < n; ++i) {
        const wxRect& r = controls[i].rect;
        across[i] = {r.x, r.x + r.width, r.y, r.y + r.height,
                     std::max(0, controls[i].needed.x - r.width)};
    }
    const Moves x = Stretch(across, holds, Margins(across, holds), spacing, client.x);

    std::vector<Span> down(n);
    for (size_t i = 0; i < n; ++i) {
        const wxRect& r = controls[i].rect;
        const int left = r.x + x.shift[i];
        down[i] = {r.y, r.y + r.height, left, left + r.width + x.growth[i],
                   std::max(0, controls[i].needed.y - r.height)};
    }
    const Moves y = Stretch(down, holds, Margins(down, holds), -1, client.y);

    Arrangement result{std::vector<wxRect>(n), wxSize(x.length, y.length)};
    for (size_t i = 0; i < n; ++i) {
        const wxRect& r = controls[i].rect;
        result.rects[i] = wxRect(r.x + x.shift[i], r.y + y.shift[i], r.width + x.growth[i],
                                 r.height + y.growth[i]);
    }
    return result;
}
