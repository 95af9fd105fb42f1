// The program's 8-bit texts meet the toolkit's Unicode only at the widget boundary; the German
// texts must come through whatever the locale (this test runs under LANG=C).
#include "framework/Cp1252.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Cp1252, GermanTextsConvertBothWaysInTheCLocale) {
    const char* umlauts = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF \x80"; // ÄÖÜäöüß €
    const wxString wide = ToWx(umlauts);
    EXPECT_EQ(wide, wxString::FromUTF8("ÄÖÜäöüß €"));
    EXPECT_EQ(FromWx(wide).Bytes(), std::string(umlauts));
    EXPECT_EQ(ToWx("Inf&o \xFC"
                   "ber Brevikon"),
              wxString::FromUTF8("Inf&o über Brevikon"));
}

// The five bytes that Windows-1252 leaves unassigned come back as they went, as every other
// byte does: a stored text that holds them is neither shown as "\uFFFD" nor sent on as "?".
TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
    for (int byte = 1; byte < 256; ++byte) {
        const char text[] = {'a', static_cast<char>(byte), 'b', '\0'};
        const wxString wide = ToWx(text);
        ASSERT_EQ(wide.length(), 3u) << byte;
        EXPECT_NE(wide[1], wxUniChar(0xFFFD)) << byte;
        EXPECT_TRUE(IsCp1252Representable(wide[1])) << byte;
        EXPECT_EQ(FromWx(wide).Bytes(), std::string(text)) << byte;
    }
    const char* mixed = "\xE4\x81\x8D\x8F\x90\x9D\x80\xFC"; // ä, the five, €, ü
    const wxString wide = ToWx(mixed);
    EXPECT_EQ(wide, wxString::FromUTF8("ä\u0081\u008D\u008F\u0090\u009D€ü"));
    EXPECT_EQ(FromWx(wide).Bytes(), std::string(mixed));
}

TEST(Cp1252, CharactersOutsideTheCodePageAreNotRepresentable) {
    EXPECT_TRUE(IsCp1252Representable(wxUniChar('a')));
    EXPECT_TRUE(IsCp1252Representable(wxUniChar(0x20AC))); // €
    EXPECT_TRUE(IsCp1252Representable(wxUniChar(0xFC)));   // ü
    EXPECT_FALSE(IsCp1252Representable(wxUniChar(0)));
    EXPECT_FALSE(IsCp1252Representable(wxUniChar(0x80)));    // its byte stands for €
    EXPECT_FALSE(IsCp1252Representable(wxUniChar(0xFFFD)));  // the replacement character
    EXPECT_FALSE(IsCp1252Representable(wxUniChar(0x0107)));  // ć
    EXPECT_FALSE(IsCp1252Representable(wxUniChar(0x4E2D)));  // 中
    EXPECT_FALSE(IsCp1252Representable(wxUniChar(0x1F600))); // an emoji
    EXPECT_EQ(FromWx(wxString::FromUTF8("a中b")).Bytes(), "a?b");
    EXPECT_EQ(FromWx(wxString::FromUTF8("a\u0080\uFFFDb")).Bytes(), "a??b");
}

} // namespace
