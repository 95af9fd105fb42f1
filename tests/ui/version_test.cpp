// The version block agrees with the project's version.
#include "ui/VersionInfo.h"

#include <gtest/gtest.h>

TEST(VersionBlock, HoldsTheProgramsFactsInOrder) {
    const VersionInfo& info = ProgramVersion();
    EXPECT_EQ(info.fileVersion, (std::array<int, 4>{1, 0, 0, 1}));
    EXPECT_EQ(info.productVersion, info.fileVersion);
    EXPECT_STREQ(info.translation, "040704b0");
    // The version texts are written with commas and spaces and stand apart from the numeric arrays
    // above, so a version change has to reach both.
    const std::pair<std::string, std::string> expected[] = {{"FileDescription", "VELDRA Brevikon"},
                                                            {"FileVersion", "1, 0, 0, 1"},
                                                            {"InternalName", "pop3"},
                                                            {"OriginalFilename", "Brevikon.exe"},
                                                            {"ProductName", "BrevikonApplication"},
                                                            {"ProductVersion", "1, 0, 0, 1"}};
    // Stops the test on a different count, because the loop below would otherwise index past the
    // end of expected.
    ASSERT_EQ(info.strings.size(), std::size(expected));
    // Pairs are compared by position, so a reordered block fails even with the same entries.
    for (size_t i = 0; i < info.strings.size(); ++i) {
        EXPECT_EQ(info.strings[i].key, expected[i].first);
        EXPECT_EQ(info.strings[i].value, expected[i].second);
    }
}
