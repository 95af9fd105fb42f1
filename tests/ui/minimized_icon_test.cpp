// Where the minimized window draws its icon.
#include "ui/MinimizedIcon.h"

#include <gtest/gtest.h>

// The offsets fit (client - icon + 1) / 2 truncated toward zero: 36 gives 5 / 2 = 2, and 0 gives
// -31 / 2 = -15, not -16.
TEST(MinimizedIcon, IsCentredWithSignedDivisionTowardZero) {
    struct Case {
        int client, icon, offset;
    };
    const Case cases[] = {{36, 32, 2},  {37, 32, 3}, {32, 32, 0},   {0, 32, -15},
                          {1, 32, -15}, {31, 32, 0}, {-1, 32, -16}, {100, 16, 42}};
    for (const Case& c : cases)
        EXPECT_EQ(CentredIconOffset(c.client, c.icon), c.offset) << c.client << " " << c.icon;
}
