// brevikon_embed_resources on files that show its edge cases (see CMakeLists.txt here):
// every-byte.bin holds the byte values 0 to 255 and one more 0, empty.bin nothing.
#include <gtest/gtest.h>
#include <span>
#include <vector>

std::span<const unsigned char> EmbeddedSample(int id);

namespace {

TEST(Embedding, KeepsEveryByteValueAndTheLength) {
    std::vector<unsigned char> want;
    for (int value = 0; value < 256; ++value)
        want.push_back(static_cast<unsigned char>(value));
    want.push_back(0);
    const auto got = EmbeddedSample(7);
    EXPECT_EQ(std::vector<unsigned char>(got.begin(), got.end()), want);
}

TEST(Embedding, AnEmptyFileAndAnUnlistedNumberGiveNothing) {
    for (int id : {-1, 0, 6, 8}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(EmbeddedSample(id).empty());
    }
}

} // namespace
