// The pictures as the toolkit decodes them: the embedded logo and icon group, which the program
// shows, and the hicolor icons, which the desktop shows. None of this needs a display.
#include "ui/resources/EmbeddedResources.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <wx/bmpbndl.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

namespace {

enum class Tone { Clear, White, Black, Blue, Orange, Other };

const char* Name(Tone t) {
    constexpr const char* names[] = {"clear", "white", "black", "blue", "orange", "other"};
    return names[static_cast<int>(t)];
}

Tone ToneAt(const wxImage& image, int x, int y) {
    if (image.IsTransparent(x, y))
        return Tone::Clear;
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    if (r > 220 && g > 220 && b > 220)
        return Tone::White;
    if (r < 40 && g < 40 && b < 40)
        return Tone::Black;
    if (b > r + 60)
        return Tone::Blue;
    if (r > b + 100 && g > 80)
        return Tone::Orange;
    return Tone::Other;
}

// A point of the mark, in units of its 256 x 256 canvas, and the tone it has there.
struct Spot {
    int x, y;
    Tone tone;
};
// Envelope, top of the badge, the ring between them, the canvas corners. A picture turned upside
// down puts the ring where the badge was.
constexpr Spot kMarkSpots[] = {{48, 150, Tone::Blue},   {192, 138, Tone::Orange},
                               {192, 122, Tone::Clear}, {2, 2, Tone::Clear},
                               {253, 2, Tone::Clear},   {2, 253, Tone::Clear}};

void ExpectMark(const wxImage& image, Tone blue, Tone orange) {
    const int size = image.GetWidth();
    for (const Spot& spot : kMarkSpots) {
        const int x = spot.x * size / 256, y = spot.y * size / 256;
        const Tone want = spot.tone == Tone::Blue     ? blue
                          : spot.tone == Tone::Orange ? orange
                                                      : spot.tone;
        EXPECT_STREQ(Name(ToneAt(image, x, y)), Name(want)) << "at " << x << ", " << y;
    }
}

class Decoding : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static wxInitializer toolkit;
        ASSERT_TRUE(toolkit.IsOk());
        wxInitAllImageHandlers();
    }

    static wxImage Decode(int id, wxBitmapType type, int index = -1) {
        const auto bytes = EmbeddedResource(id);
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        wxImage image;
        EXPECT_TRUE(image.LoadFile(stream, type, index)) << "resource " << id << ", " << index;
        return image;
    }

    static int Count(int id, wxBitmapType type) {
        const auto bytes = EmbeddedResource(id);
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        return wxImage::GetImageCount(stream, type);
    }
};

// The logo, and the logo drawn at twice the pixels with the same things at the same places.
TEST_F(Decoding, LogoAtItsOwnSizeAndAtTwice) {
    // Background, envelope, badge, the wordmark's first stroke, the rule under it.
    const Spot spots[] = {{0, 0, Tone::White},    {193, 78, Tone::White}, {12, 45, Tone::Blue},
                          {56, 42, Tone::Orange}, {82, 24, Tone::Blue},   {120, 52, Tone::Orange},
                          {120, 62, Tone::White}};
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const wxImage logo = Decode(scale == 1 ? 129 : 130, wxBITMAP_TYPE_BMP);
        ASSERT_TRUE(logo.IsOk());
        EXPECT_EQ(logo.GetWidth(), 194 * scale);
        EXPECT_EQ(logo.GetHeight(), 79 * scale);
        for (const Spot& spot : spots)
            for (const int half : {0, scale - 1})
                EXPECT_STREQ(Name(ToneAt(logo, spot.x * scale + half, spot.y * scale + half)),
                             Name(spot.tone))
                    << "at " << spot.x << ", " << spot.y;
    }
}

TEST_F(Decoding, IconGroupInItsOrder) {
    ASSERT_EQ(Count(128, wxBITMAP_TYPE_ICO), 3);
    const wxImage big = Decode(128, wxBITMAP_TYPE_ICO, 0);
    const wxImage small = Decode(128, wxBITMAP_TYPE_ICO, 1);
    const wxImage mono = Decode(128, wxBITMAP_TYPE_ICO, 2);
    ASSERT_TRUE(big.IsOk() && small.IsOk() && mono.IsOk());
    EXPECT_EQ(big.GetSize(), wxSize(32, 32));
    EXPECT_EQ(small.GetSize(), wxSize(16, 16));
    EXPECT_EQ(mono.GetSize(), wxSize(32, 32));
    {
        SCOPED_TRACE("32 x 32, 16 colours");
        ExpectMark(big, Tone::Blue, Tone::Orange);
    }
    {
        SCOPED_TRACE("16 x 16, 16 colours");
        ExpectMark(small, Tone::Blue, Tone::Orange);
    }
    {
        SCOPED_TRACE("32 x 32, 2 colours");
        ExpectMark(mono, Tone::Black, Tone::Black);
        int white = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const Tone tone = ToneAt(mono, x, y);
                EXPECT_TRUE(tone == Tone::Clear || tone == Tone::Black || tone == Tone::White)
                    << Name(tone) << " at " << x << ", " << y;
                white += tone == Tone::White;
            }
        EXPECT_GT(white, 20) << "the flap and the check are white";
    }
}

constexpr const char* kHicolor = RESOURCE_DIR "/icons/hicolor/";

wxImage HicolorPng(int size) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    wxImage icon;
    EXPECT_TRUE(icon.LoadFile(kHicolor + dim + "/apps/brevikon.png", wxBITMAP_TYPE_PNG));
    return icon;
}

TEST_F(Decoding, HicolorIconsAtEverySize) {
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const wxImage icon = HicolorPng(size);
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(icon.GetSize(), wxSize(size, size));
        EXPECT_TRUE(icon.HasAlpha());
        ExpectMark(icon, Tone::Blue, Tone::Orange);
    }
}

// One channel of a pixel, weighted by its coverage, in 0..255.
double Premultiplied(const wxImage& image, int x, int y, int channel) {
    const double alpha = image.HasAlpha() ? image.GetAlpha(x, y) / 255.0 : 1.0;
    const unsigned char* rgb = image.GetData() + 3 * (y * image.GetWidth() + x);
    return channel == 3 ? alpha * 255 : rgb[channel] * alpha;
}

// The scalable icon draws the same picture as the PNGs, as the toolkit's own rasteriser sees it.
TEST_F(Decoding, ScalableIconDrawsWhatThePngsShow) {
    for (int size : {48, 256}) {
        SCOPED_TRACE(size);
        const wxImage png = HicolorPng(size);
        const wxBitmapBundle svg = wxBitmapBundle::FromSVGFile(
            std::string(kHicolor) + "scalable/apps/brevikon.svg", wxSize(size, size));
        ASSERT_TRUE(svg.IsOk());
        const wxImage drawn = svg.GetBitmap(wxSize(size, size)).ConvertToImage();
        ASSERT_EQ(drawn.GetSize(), png.GetSize());

        // Edges are smoothed a little differently (by up to about a third of a pixel's
        // coverage); a shape missing, moved or in another colour makes pixels differ by more
        // than half.
        double total = 0;
        int far = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double worst = 0;
                for (int c = 0; c < 4; ++c) {
                    const double d =
                        std::fabs(Premultiplied(drawn, x, y, c) - Premultiplied(png, x, y, c));
                    total += d;
                    worst = std::max(worst, d);
                }
                far += worst > 128;
            }
        const double mean = total / (4.0 * size * size);
        EXPECT_LT(mean, 2.0);
        EXPECT_LT(far, size * size / 200);
    }
}

} // namespace
