// The program's message texts and the loader that grows its buffer for long texts.
#include "framework/CMenu.h"
#include "framework/StringTable.h"
#include "tests/support/ExpectedTexts.h"
#include "ui/MessageTexts.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace expected_text;

class ProgramTexts : public testing::Test {
protected:
    // The string table is set globally and the loader tests install tables of their own, so it is
    // set anew before each test of this fixture.
    void SetUp() override { SetStringTable(MessageTextTable()); }
};

TEST_F(ProgramTexts, LengthsAreBytesOfTheWindows1252Form) {
    struct Case {
        UINT id;
        int length;
        std::string text;
    };
    // Every text of the table.
    const Case cases[] = {
        {IDS_ABOUTBOX, 19, Cp1252(kAboutEntry)},
        {IDS_SOCKETS_INIT_FAILED_DE, 47, kSocketsFailedGerman},
        {IDP_SOCKETS_INIT_FAILED, 38, kSocketsFailed},
        {IDS_NET_ERROR, 14, kNetError},
        {IDS_NO_CONNECTION, 49, kNoConnection},
        {IDS_COMM_ERROR, 48, kCommError},
        {IDS_BAD_LOGIN, 29, kBadLogin},
        // Two umlauts, one byte each.
        {IDS_CHECK_LOGIN, 38, Cp1252(kCheckLogin)},
        {IDS_SUCCESS, 7, kSuccess},
        {IDS_LOGGED_IN, 51, kLoggedIn},
        {AFX_IDS_SCCLOSE, 9, Cp1252(kClose)},
    };
    for (const Case& c : cases) {
        CString text;
        const int before = StringLoadCount();
        EXPECT_EQ(LoadMessageText(text, c.id), c.length) << c.id;
        EXPECT_EQ(text.Bytes(), c.text) << c.id;
        EXPECT_EQ(StringLoadCount() - before, 1) << c.id << ": one load suffices";
    }
}

// Every number up to 0xFFFF is looked up: the ten message texts and the system menu's close.
TEST_F(ProgramTexts, TheTableHoldsExactlyTheElevenNumbers) {
    std::string ids;
    for (UINT id = 0; id <= 0xFFFF; ++id)
        if (FindStringResource(id))
            ids += std::to_string(id) + " ";
    EXPECT_EQ(ids,
              "101 103 104 107 108 109 110 111 112 113 " + std::to_string(AFX_IDS_SCCLOSE) + " ");
}

TEST(MessageTextLoader, GrowsItsRoomUntilTheTextIsWhole) {
    const std::string exact(255, 'x');
    // The closing z differs from the rest, so the comparison also shows that the very end of the
    // text arrived.
    const std::string long600 = std::string(599, 'y') + "z";
    const std::string fits(254, 'w');
    const StringResource table[] = {
        {1, exact.c_str()}, {2, long600.c_str()}, {3, fits.c_str()}, {4, ""}};
    SetStringTable(table);

    // A room filled to the brim looks the same whether the text ended there or was cut off, so
    // only spare room ends the loading: 254 characters leave some in 255 at once, 255 do not, and
    // 600 fill 255 and 511 before 767 suffices.
    struct Case {
        UINT id;
        const std::string* text;
        int loads;
    };
    // 255 characters fill the first room of 255 exactly, so they are loaded again; 600 need
    // rooms of 255, 511 and 767.
    const Case cases[] = {{1, &exact, 2}, {2, &long600, 3}, {3, &fits, 1}};
    for (const Case& c : cases) {
        // Starts with other content, to show that loading replaces the text and does not append to
        // it.
        CString text("stale");
        const int before = StringLoadCount();
        EXPECT_EQ(LoadMessageText(text, c.id), static_cast<int>(c.text->size()));
        EXPECT_EQ(text.Bytes(), *c.text);
        EXPECT_EQ(StringLoadCount() - before, c.loads) << "text " << c.id;
    }
}

TEST(MessageTextLoader, ANumberWithoutTextEmptiesTheString) {
    SetStringTable(MessageTextTable());
    // Takes the lowest and highest 32-bit numbers, two gaps inside the range in use, and 114, the
    // first number past its end.
    for (UINT id : {0u, 102u, 105u, 114u, 0xFFFFFFFFu}) {
        CString text("what it held before");
        EXPECT_EQ(LoadMessageText(text, id), 0) << id;
        EXPECT_TRUE(text.IsEmpty()) << id;
    }
}

} // namespace
