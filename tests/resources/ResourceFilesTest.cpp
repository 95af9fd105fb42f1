// The logo bitmap and the icon group as files: the layout that the program and other readers of
// BMP and ICO rely on, and that the program carries exactly the committed bytes.
#include "ui/resources/EmbeddedResources.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kLogo = 129;
constexpr int kLogo2x = 130;
constexpr int kIcons = 128;

Bytes ReadCommitted(const std::string& name) {
    std::ifstream in(std::string(RESOURCE_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Embedded(int id) {
    const auto bytes = EmbeddedResource(id);
    return Bytes(bytes.begin(), bytes.end());
}

// A little-endian field; one that runs past the end fails the test and reads as 0.
uint32_t Field(const Bytes& data, size_t at, size_t size) {
    if (at + size > data.size()) {
        ADD_FAILURE() << "field at " << at << " lies past the end (" << data.size() << " bytes)";
        return 0;
    }
    uint32_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = value << 8 | data[at + i];
    return value;
}
uint32_t U8(const Bytes& d, size_t at) {
    return Field(d, at, 1);
}
uint32_t U16(const Bytes& d, size_t at) {
    return Field(d, at, 2);
}
uint32_t U32(const Bytes& d, size_t at) {
    return Field(d, at, 4);
}
int32_t I32(const Bytes& d, size_t at) {
    return static_cast<int32_t>(Field(d, at, 4));
}

// Bytes of one row of a device-independent bitmap: whole 32-bit words.
uint32_t RowBytes(uint32_t width, uint32_t bits) {
    return (width * bits + 31) / 32 * 4;
}

TEST(EmbeddedResources, AreTheCommittedFiles) {
    const Bytes logo = ReadCommitted("logo.bmp");
    const Bytes logo2x = ReadCommitted("logo-2x.bmp");
    const Bytes icons = ReadCommitted("brevikon.ico");
    ASSERT_FALSE(logo.empty());
    ASSERT_FALSE(logo2x.empty());
    ASSERT_FALSE(icons.empty());
    EXPECT_EQ(Embedded(kLogo), logo);
    EXPECT_EQ(Embedded(kLogo2x), logo2x);
    EXPECT_EQ(Embedded(kIcons), icons);
}

TEST(EmbeddedResources, OtherNumbersHaveNothing) {
    // 65536 + 129 would be the logo if a lookup kept only the low 16 bits.
    for (int id : {0, 1, 100, 127, 131, -129, 65536 + 129}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(EmbeddedResource(id).empty());
    }
}

// The logo, and the same logo at twice the pixels.
TEST(LogoBitmap, IsAnUncompressed8BitDibWithA256EntryColourTable) {
    struct Logo {
        int id;
        int32_t width, height;
    };
    for (const Logo logo : {Logo{kLogo, 194, 79}, Logo{kLogo2x, 388, 158}}) {
        SCOPED_TRACE(logo.id);
        const Bytes bmp = Embedded(logo.id);
        ASSERT_GE(bmp.size(), 54u);
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(U32(bmp, 2), bmp.size());           // bfSize
        EXPECT_EQ(U32(bmp, 10), 14u + 40u + 256 * 4); // bfOffBits: both headers, then the table
        EXPECT_EQ(U32(bmp, 14), 40u);                 // BITMAPINFOHEADER
        EXPECT_EQ(I32(bmp, 18), logo.width);
        EXPECT_EQ(I32(bmp, 22), logo.height); // positive: rows run bottom-up
        EXPECT_EQ(U16(bmp, 26), 1u);          // planes
        EXPECT_EQ(U16(bmp, 28), 8u);          // bits per pixel
        EXPECT_EQ(U32(bmp, 30), 0u);          // BI_RGB
        const uint32_t pixels = RowBytes(logo.width, 8) * logo.height;
        EXPECT_EQ(U32(bmp, 34), pixels);
        const uint32_t used = U32(bmp, 46);
        EXPECT_TRUE(used == 0 || used == 256) << used;
        EXPECT_EQ(bmp.size(), U32(bmp, 10) + pixels);
    }
}

struct IconImage {
    uint32_t size, colours, bits;
};
constexpr IconImage kIconImages[] = {{32, 16, 4}, {16, 16, 4}, {32, 2, 1}};

TEST(IconGroup, HoldsThreeClassicImagesInOrder) {
    const Bytes ico = Embedded(kIcons);
    EXPECT_EQ(U16(ico, 0), 0u); // reserved
    EXPECT_EQ(U16(ico, 2), 1u); // icon, not cursor
    ASSERT_EQ(U16(ico, 4), 3u);
    // The images follow the directory back to back, each where its entry says.
    size_t next = 6 + 16 * 3;
    for (size_t i = 0; i < 3; ++i) {
        const IconImage& want = kIconImages[i];
        SCOPED_TRACE(testing::Message()
                     << "image " << i << ": " << want.size << " px, " << want.bits << " bpp");
        const size_t entry = 6 + 16 * i;
        EXPECT_EQ(U8(ico, entry + 0), want.size);
        EXPECT_EQ(U8(ico, entry + 1), want.size);
        EXPECT_EQ(U8(ico, entry + 2), want.colours);
        EXPECT_EQ(U8(ico, entry + 3), 0u);
        EXPECT_EQ(U16(ico, entry + 4), 1u); // planes
        EXPECT_EQ(U16(ico, entry + 6), want.bits);
        const uint32_t length = U32(ico, entry + 8);
        const uint32_t at = U32(ico, entry + 12);
        ASSERT_EQ(at, next);

        // A BITMAPINFOHEADER of twice the height (colour bits, then the AND mask), the colour
        // table, the colour bits and the one-bit mask, nothing more.
        EXPECT_EQ(U32(ico, at), 40u);
        EXPECT_EQ(I32(ico, at + 4), static_cast<int32_t>(want.size));
        EXPECT_EQ(I32(ico, at + 8), static_cast<int32_t>(want.size * 2));
        EXPECT_EQ(U16(ico, at + 12), 1u);
        EXPECT_EQ(U16(ico, at + 14), want.bits);
        EXPECT_EQ(U32(ico, at + 16), 0u); // BI_RGB
        const uint32_t bits = (RowBytes(want.size, want.bits) + RowBytes(want.size, 1)) * want.size;
        EXPECT_EQ(length, 40 + 4 * want.colours + bits);
        next = at + length;
    }
    EXPECT_EQ(next, ico.size());
}

} // namespace
