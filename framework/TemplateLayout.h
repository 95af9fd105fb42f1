// The arrangement of a dialog template's controls once each has the room its content needs in
// the font actually used. Where the template's pixel rectangles already give every control enough
// room they stand exactly as they are. A control that needs more grows, to the right and
// downwards, and the others make way, keeping the template's arrangement:
// - a control that grows taller pushes down everything under it (below it, with overlapping
//   horizontal extents) by as much, so that rows stay rows and the gaps between them stay;
// - a control that grows wider first takes up the room to its right on its row, down to a gap of
//   `spacing`, and pushes what stands there to the right only beyond that;
// - a group box grows with what it holds, so that its contents keep at least the smallest margin
//   they had to its edges; the client area likewise with all controls.
#pragma once

#include <vector>
#include <wx/gdicmn.h>

struct PlacedRect {
    wxRect rect;        // from the template, in pixels
    wxSize needed;      // the least size its content needs; may be smaller than the rect
    bool group = false; // a group box: it holds the controls that lie inside it
};

struct Arrangement {
    std::vector<wxRect> rects; // in the order of the input
    wxSize client;
};

Arrangement ArrangeControls(const std::vector<PlacedRect>& controls, const wxSize& client,
                            int spacing);
