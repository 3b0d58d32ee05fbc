// The page module alone: code page 437, attributes and the MENU<n>.LOG
// format, as the controller writes it and the viewer reads it back.
#include <gtest/gtest.h>

#include "page/attribute.h"
#include "page/cp437.h"
#include "page/menu_file.h"
#include "page/page.h"

namespace {

// A page whose every byte differs from its neighbours' in a known way.
PageImage pattern(uint8_t seed) {
    PageImage page;
    for (int i = 0; i < Page_bytes; ++i) page[i] = static_cast<uint8_t>(i * 7 + seed);
    return page;
}

std::string header(unsigned offset, unsigned length, unsigned char signature = 0xFD) {
    return std::string{static_cast<char>(signature),   0x00,
                       static_cast<char>(0xB8),        static_cast<char>(offset & 0xFF),
                       static_cast<char>(offset >> 8), static_cast<char>(length & 0xFF),
                       static_cast<char>(length >> 8)};
}

TEST(MenuFile, HeaderImageAndEndByte) {
    PageImage page = pattern(3);
    std::string bytes = encode_menu_file(page);
    ASSERT_EQ(bytes.size(), Menu_file_bytes);
    EXPECT_EQ(bytes.substr(0, 7), header(0, 4000));
    EXPECT_EQ(bytes.substr(7, Page_bytes), std::string(reinterpret_cast<const char*>(page.data()), Page_bytes));
    EXPECT_EQ(bytes.back(), '\x1A');

    PageImage back = pattern(99);
    ASSERT_TRUE(decode_menu_file(bytes, back));
    EXPECT_EQ(back, page);
}

TEST(MenuFile, FilesThatAreNotWholeImagesFailAndLeaveThePage) {
    std::string good = encode_menu_file(pattern(1));
    const struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"half a header", good.substr(0, 6)},
        {"header only", good.substr(0, 7)},
        {"no signature", header(0, 4000, 0xFE) + good.substr(7)},
        {"one image byte short", good.substr(0, 7 + 3999)},
        {"a length past the page, the image short", header(0, 8000) + good.substr(7, 3999)},
        {"from row 2, the page's end not there", header(160, 4000) + good.substr(7, 3839)},
    };
    for (const Case& k : cases) {
        PageImage page = pattern(42);
        EXPECT_FALSE(decode_menu_file(k.bytes, page)) << k.what;
        EXPECT_EQ(page, pattern(42)) << k.what;
    }
}

TEST(MenuFile, OffsetAndLengthPlaceTheBytesUpToTheEndOfThePage) {
    // The file holds `image` bytes after its header.
    const struct Case {
        unsigned offset, length, image;
        int first, last;
    } cases[] = {
        {160, 4, 4, 160, 163},                                 // row 2, its first two cells
        {3998, 10, 10, 3998, 3999},                            // the bytes past the last cell are dropped
        {3998, 10, 2, 3998, 3999},                             // and need not be there
        {0, 8000, 4000, 0, 3999},                              // a length past the page: the page
        {0, 65535, 4001, 0, 3999},  {0, 4000, 6000, 0, 3999},  // bytes past the image are not looked at
        {0, 0, 0, 0, -1},                                      // nothing to copy
        {5000, 8, 0, 0, -1},                                   // beyond the page
    };
    for (const Case& k : cases) {
        std::string bytes = header(k.offset, k.length) + std::string(k.image, 'Z');
        PageImage page = pattern(5);
        ASSERT_TRUE(decode_menu_file(bytes, page)) << k.offset;
        for (int i = 0; i < Page_bytes; ++i) {
            bool copied = i >= k.first && i <= k.last;
            ASSERT_EQ(page[i], copied ? 'Z' : pattern(5)[i]) << k.offset << " byte " << i;
        }
    }
}

TEST(CodePage437, GlyphsAndTheWayBack) {
    EXPECT_EQ(cp437_to_utf8('A'), "A");
    EXPECT_EQ(cp437_to_utf8(0x01), "☺");
    EXPECT_EQ(cp437_to_utf8(0xC4), "─");
    EXPECT_EQ(cp437_to_utf8(0xFE), "■");
    // Every upper byte has a glyph of its own, so a key typed as that
    // glyph comes back as the byte.
    for (int b = 128; b < 255; ++b) EXPECT_EQ(cp437_of_utf8(cp437_to_utf8(static_cast<uint8_t>(b))), b) << b;
    for (const char* none : {"A", "€", "", "ab"}) EXPECT_EQ(cp437_of_utf8(none), 0) << none;

    PageImage page;
    blank_page(page);
    page[cell_offset(3, 1)] = 0xC9;
    page[cell_offset(3, 2)] = 0xCD;
    EXPECT_EQ(row_text(page, 3), "╔═" + std::string(78, ' '));
    EXPECT_EQ(page[cell_offset(3, 3) + 1], 7);
}

TEST(Attribute, ColourNumbersAndTheirParts) {
    const struct Case {
        int colour;
        uint8_t attribute;
    } cases[] = {
        {Colour::grey, 7}, {Colour::light_green, 10}, {Colour::light_red + Colour::blink, 140}, {31, 0x8F}, {0, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(attribute_of(k.colour), k.attribute) << k.colour;
    EXPECT_EQ(foreground_of(0x9C), 12);
    EXPECT_EQ(background_of(0x9C), 1);
    EXPECT_TRUE(blinks(0x9C));
    EXPECT_FALSE(blinks(0x1C));
}

}  // namespace

// Text and blanks written the way a console writes them, cell by cell, for
// every length a row can take and a few that run on: from columns 1, 2, 40
// and 80 of a page already written, also from row 25, which scrolls.
TEST(PageText, EveryLengthWritesExactlyItsCellsAndMovesTheCursorOn) {
    auto console_writes = [](PageImage& page, PageCursor& at, const std::string& text, uint8_t attribute) {
        for (char ch : text) {
            if (at.col > Screen_cols) next_line(page, at);
            page[cell_offset(at.row, at.col)] = static_cast<uint8_t>(ch);
            page[cell_offset(at.row, at.col) + 1] = attribute;
            ++at.col;
        }
    };
    const PageImage before = pattern(1);
    for (int row : {1, 12, 25})
        for (int col : {1, 2, 40, 80})
            for (size_t n = 0; n <= 90; ++n) {
                SCOPED_TRACE("row " + std::to_string(row) + " col " + std::to_string(col) + " n " + std::to_string(n));
                std::string text;
                for (size_t i = 0; i < n; ++i) text += static_cast<char>('A' + i % 26);
                for (bool blanks : {false, true}) {
                    const std::string written = blanks ? std::string(n, ' ') : text;
                    PageImage expected = before, got = before;
                    PageCursor want{row, col}, at{row, col};
                    console_writes(expected, want, written, 0x8C);
                    if (blanks) write_blanks(got, at, n, 0x8C);
                    else write_text(got, at, text, 0x8C);
                    ASSERT_EQ(got, expected) << (blanks ? "blanks" : "text");
                    ASSERT_EQ(at.row, want.row);
                    ASSERT_EQ(at.col, want.col);
                }
            }
}
