// The arrangement of a template's controls when some need more room than the template gives,
// on the log-in dialog's own rectangles at the default font.
#include "framework/TemplateLayout.h"

#include <gtest/gtest.h>
#include <string>

namespace {

enum Control {
    kOK,
    kCancel,
    kEmail,
    kHint,
    kPassword,
    kPasswordLabel,
    kGroup,
    kCheck,
    kLogo,
    kIntro,
    kEmailLabel,
    kCount
};

const wxRect kRects[kCount] = {
    {428, 289, 100, 30}, {428, 323, 100, 30}, {68, 242, 284, 26},  {70, 219, 242, 17},
    {68, 291, 284, 26},  {68, 274, 222, 17},  {42, 187, 348, 166}, {66, 323, 130, 21},
    {142, 17, 194, 79},  {54, 140, 436, 43},  {68, 202, 266, 17},
};
const wxSize kClient(542, 368);
constexpr int kSpacing = 8;

struct Need {
    Control control;
    wxSize needed;
};

Arrangement Arrange(std::initializer_list<Need> needs) {
    std::vector<PlacedRect> placed;
    for (int i = 0; i < kCount; ++i)
        placed.push_back({kRects[i], wxSize(0, 0), i == kGroup});
    for (const Need& n : needs)
        placed[n.control].needed = n.needed;
    return ArrangeControls(placed, kClient, kSpacing);
}

// How each control moved and grew: "dx,dy +dw,+dh" for each that changed.
std::string Changes(const Arrangement& a) {
    std::string text;
    for (int i = 0; i < kCount; ++i) {
        const wxRect& r = a.rects[i];
        const wxRect& t = kRects[i];
        if (r == t)
            continue;
        text += std::to_string(i) + ": " + std::to_string(r.x - t.x) + "," +
                std::to_string(r.y - t.y) + " +" + std::to_string(r.width - t.width) + ",+" +
                std::to_string(r.height - t.height) + "; ";
    }
    return text + "client +" + std::to_string(a.client.x - kClient.x) + ",+" +
           std::to_string(a.client.y - kClient.y);
}

TEST(TemplateLayout, ControlsThatHaveTheRoomTheyNeedStandAsTheTemplateSays) {
    // Every control needing exactly its rectangle, or less.
    std::vector<PlacedRect> placed;
    for (int i = 0; i < kCount; ++i)
        placed.push_back({kRects[i], i % 2 ? kRects[i].GetSize() : wxSize(10, 5), i == kGroup});
    const Arrangement a = ArrangeControls(placed, kClient, kSpacing);
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(a.rects[i], kRects[i]) << i;
    EXPECT_EQ(a.client, kClient);
}

TEST(TemplateLayout, GrowthMovesWhatStandsUnderAndBesideAndEnlargesWhatHoldsIt) {
    struct Case {
        const char* what;
        std::initializer_list<Need> needs;
        std::string changes;
    };
    const Case cases[] = {
        // Everything under the intro moves down by its growth (the group box and the buttons);
        // the logo above it stays.
        {"intro 10 px taller",
         {{kIntro, {436, 53}}},
         "0: 0,10 +0,+0; 1: 0,10 +0,+0; 2: 0,10 +0,+0; 3: 0,10 +0,+0; 4: 0,10 +0,+0; "
         "5: 0,10 +0,+0; 6: 0,10 +0,+0; 7: 0,10 +0,+0; 9: 0,0 +0,+10; 10: 0,10 +0,+0; "
         "client +0,+10"},
        // Inside the group box: the controls under the label move, the box grows to hold them,
        // the buttons beside it stay where they are.
        {"hint 3 px taller",
         {{kHint, {242, 20}}},
         "2: 0,3 +0,+0; 3: 0,0 +0,+3; 4: 0,3 +0,+0; 5: 0,3 +0,+0; 6: 0,0 +0,+3; 7: 0,3 +0,+0; "
         "client +0,+3"},
        // A label that grows to the right within the room it has moves nothing.
        {"password label 40 px wider",
         {{kPasswordLabel, {262, 17}}},
         "5: 0,0 +40,+0; client +0,+0"},
        // Past the group box's inner margin (38 px, the fields') the box grows, by 38 px; of
        // that, its gap of 38 px to the buttons takes all but the spacing, and the rest pushes
        // them and the dialog's edge to the right.
        {"password label 100 px wider",
         {{kPasswordLabel, {322, 17}}},
         "0: 8,0 +0,+0; 1: 8,0 +0,+0; 5: 0,0 +100,+0; 6: 0,0 +38,+0; client +8,+0"},
        // Both at once: the widened hint stands over the rows beneath it too.
        {"intro taller, hint wider and taller",
         {{kIntro, {436, 47}}, {kHint, {300, 24}}},
         "0: 0,4 +0,+0; 1: 0,4 +0,+0; 2: 0,11 +0,+0; 3: 0,4 +58,+7; 4: 0,11 +0,+0; "
         "5: 0,11 +0,+0; 6: 0,4 +18,+7; 7: 0,11 +0,+0; 9: 0,0 +0,+4; 10: 0,4 +0,+0; "
         "client +0,+11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Changes(Arrange(c.needs)), c.changes) << c.what;
}

} // namespace
