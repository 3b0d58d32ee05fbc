// The page image on a terminal: what the renderer sends must leave a
// terminal showing exactly the page, and send little when little changed.
#include <gtest/gtest.h>

#include <random>

#include "page/cp437.h"
#include "page/page.h"
#include "platform/posix/render.h"
#include "platform/posix/terminal_model.h"

namespace {

using posix::BrightColours;
using posix::Renderer;

using model::Sgr;
using model::Terminal;

// The two kinds of terminal, each with the rules it reads colours by.
struct Kind {
    BrightColours bright;
    Sgr rules;
    const char* name;
};
const Kind Kinds[] = {
    {BrightColours::own, Sgr::emulator, "terminal emulator"},
    {BrightColours::bold, Sgr::kernel_console, "Linux console"},
};

PageImage blank_page() {
    PageImage p;
    for (int i = 0; i < Page_bytes; i += 2) p[i] = ' ', p[i + 1] = 7;
    return p;
}

void put(PageImage& p, int row, int col, uint8_t attr, const std::string& text) {
    for (size_t k = 0; k < text.size(); ++k) {
        int i = ((row - 1) * Screen_cols + col - 1 + static_cast<int>(k)) * 2;
        p[i] = static_cast<uint8_t>(text[k]);
        p[i + 1] = attr;
    }
}

// Something like the status screen: every colour, blinking text, code page
// 437 symbols, and text in the bottom right cell.
PageImage status_like_page() {
    PageImage p = blank_page();
    put(p, 1, 5, 9, "================= HOME CONTROL AND ALARM SYSTEM ==================");
    for (int colour = 0; colour < 16; ++colour) put(p, 3 + colour, 2, static_cast<uint8_t>(colour), "Colour text");
    put(p, 20, 40, 0x80 | 12, "Downstairs door/window open at 12:00");
    put(p, 21, 1, 7, "\xb0\xb1\xb2\xdb \x01\x02\x1a\x1b \x82\x9c\xe1\xf8");
    put(p, 24, 2, 12, "12:34:56");
    put(p, 25, 72, 2, "-Winter-");
    return p;
}

// Random edits, from one cell to whole rows, frame after frame: any slip
// in cursor or colour bookkeeping shows as a wrong cell.
void changes_leave_the_terminal_showing_the_page(const Kind& kind) {
    std::mt19937 random(12345);
    PageImage page = status_like_page();
    Renderer r("housectl", kind.bright);
    Terminal t(kind.rules);
    t.feed(r.frame(page, 25, 80));
    for (int frame = 0; frame < 300; ++frame) {
        int edits = 1 + static_cast<int>(random() % 12);
        for (int e = 0; e < edits; ++e) {
            int cell = static_cast<int>(random() % (Screen_rows * Screen_cols));
            int run = random() % 3 == 0 ? static_cast<int>(random() % 20) : 1;
            uint8_t attr = static_cast<uint8_t>(random() % 16 | (random() % 6 == 0 ? 0x80 : 0) |
                                                (random() % 4 == 0 ? (random() % 8) << 4 : 0));
            for (int k = 0; k < run && cell + k < Screen_rows * Screen_cols; ++k) {
                page[2 * (cell + k)] = random() % 3 == 0 ? ' ' : static_cast<uint8_t>(random() % 256);
                page[2 * (cell + k) + 1] = attr;
            }
        }
        t.feed(r.frame(page, 25, 80));
        ASSERT_EQ(t.differences(page), "") << "after frame " << frame;
    }
}

TEST(Renderer, FirstFrameDrawsTheWholePage) {
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        PageImage page = status_like_page();
        Renderer r("housectl", kind.bright);
        Terminal t(kind.rules);
        std::string bytes = r.frame(page, 25, 80);
        t.feed(bytes);
        EXPECT_EQ(t.differences(page), "");
        EXPECT_NE(t.text_of_row(21).find("░▒▓█ ☺☻→← é£ß°"), std::string::npos) << t.text_of_row(21);
        // Nothing changed: nothing to send.
        EXPECT_EQ(r.frame(page, 25, 80), "");
    }
}

TEST(Renderer, BrightForegroundsAsEachKindOfTerminalShowsThem) {
    // Light green, green, light red, red, light red again, light cyan: the
    // console keeps its intensity until told otherwise, and needs no more
    // than the intensity between a colour and its bright version.
    PageImage page = blank_page();
    put(page, 1, 1, 10, "A");
    put(page, 1, 2, 2, "B");
    put(page, 1, 3, 12, "C");
    put(page, 1, 4, 4, "D");
    put(page, 1, 5, 12, "E");
    put(page, 1, 6, 11, "F");
    const std::string Cleared = "\x1b[0;40m\x1b[r\x1b[2J\x1b[H";
    const std::string Expected[] = {
        Cleared + "\x1b[92mA\x1b[32mB\x1b[91mC\x1b[31mD\x1b[91mE\x1b[96mF",
        Cleared + "\x1b[1;32mA\x1b[22mB\x1b[1;31mC\x1b[22mD\x1b[1mE\x1b[36mF",
    };
    for (size_t k = 0; k < std::size(Kinds); ++k) {
        Renderer r("housectl", Kinds[k].bright);
        // The rest of the row is blanks, in whatever pen.
        EXPECT_EQ(r.frame(page, 25, 80).substr(0, Expected[k].size() + 1), Expected[k] + " ") << Kinds[k].name;
    }
}

TEST(Renderer, EveryAttributeByteInTheColoursOfEachKindOfTerminal) {
    // All 256 attributes, as a snapshot may hold them, in three orders:
    // counting up, counting down and scattered, so that every colour
    // follows bright and dark ones, blinking or not, on every background.
    PageImage page = blank_page();
    for (int a = 0; a < 256; ++a) {
        page[2 * a] = static_cast<uint8_t>('A' + a % 26), page[2 * a + 1] = static_cast<uint8_t>(a);
        page[2 * (600 + a)] = 'x', page[2 * (600 + a) + 1] = static_cast<uint8_t>(255 - a);
        page[2 * (1200 + a)] = '\xdb', page[2 * (1200 + a) + 1] = static_cast<uint8_t>(a * 97 % 256);
    }
    for (const Kind& kind : Kinds) {
        Renderer r("PAGEVIEW", kind.bright);
        Terminal t(kind.rules);
        t.feed(r.frame(page, 25, 80));
        EXPECT_EQ(t.differences(page), "") << kind.name;
    }
}

TEST(Renderer, ChangesLeaveTheTerminalShowingThePage) {
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        changes_leave_the_terminal_showing_the_page(kind);
    }
}

TEST(Renderer, TerminalNamesWithoutBrightColoursOfTheirOwn) {
    struct Case {
        const char* term;
        BrightColours bright;
    };
    const Case cases[] = {
        {"linux", BrightColours::bold},  {"linux-16color", BrightColours::bold}, {"vt100", BrightColours::bold},
        {"vt220", BrightColours::bold},  {"cons25", BrightColours::bold},        {"con80x25", BrightColours::bold},
        {"xterm", BrightColours::own},   {"xterm-256color", BrightColours::own}, {"tmux-256color", BrightColours::own},
        {"screen", BrightColours::own},  {"rxvt-unicode", BrightColours::own},   {"vte-256color", BrightColours::own},
        {"contour", BrightColours::own}, {"console", BrightColours::own},        {"", BrightColours::own},
        {nullptr, BrightColours::own},
    };
    for (const Case& k : cases) EXPECT_EQ(posix::bright_colours_of(k.term), k.bright) << (k.term ? k.term : "no TERM");
}

TEST(Renderer, ClockTickSendsTheFewestBytes) {
    // Idle seconds: only digits of the time text change. Each frame is the
    // changed digits and the shortest way there from the end of the last
    // one: a backspace or two, ESC[nD further back, and an unchanged ':' in
    // between written again rather than stepped over. Only the first frame
    // changes colour, and the console's light red after green takes its
    // intensity too; after that the pen is known to be right.
    struct Case {
        const char* time;
        size_t bytes[2];
    };
    const Case cases[] = {
        {"12:34:57", {13, 15}},                        // from the bottom row: ESC[24;9H, ESC[91m or ESC[1;31m, a digit
        {"12:34:58", {2, 2}},                          // \b and one digit
        {"12:34:59", {2, 2}},   {"12:35:00", {8, 8}},  // ESC[4D, "5:00"
        {"12:35:01", {2, 2}},   {"12:35:09", {2, 2}}, {"12:35:10", {4, 4}},  // \b\b and two digits
        {"12:40:00", {8, 8}},                                                // ESC[5D, "40:0"
    };
    for (size_t kind = 0; kind < std::size(Kinds); ++kind) {
        PageImage page = status_like_page();
        Renderer r("housectl", Kinds[kind].bright);
        Terminal t(Kinds[kind].rules);
        t.feed(r.frame(page, 25, 80));
        for (const Case& k : cases) {
            put(page, 24, 2, 12, k.time);
            std::string bytes = r.frame(page, 25, 80);
            t.feed(bytes);
            EXPECT_EQ(t.differences(page), "") << Kinds[kind].name << ", " << k.time;
            EXPECT_EQ(bytes.size(), k.bytes[kind])
                << Kinds[kind].name << ", " << k.time << ": " << ::testing::PrintToString(bytes);
        }
    }
}

TEST(Renderer, BlanksInAnyColourLookAlike) {
    PageImage page = status_like_page();
    Renderer r("housectl");
    Terminal t;
    t.feed(r.frame(page, 25, 80));
    // Text in black on the black background is invisible; blanks change
    // colour without a visible difference.
    put(page, 25, 28, 0, "Logging to Printer ");
    put(page, 22, 1, 14, "                    ");
    EXPECT_EQ(r.frame(page, 25, 80), "");
    put(page, 25, 28, 2, "Logging to Printer ");
    t.feed(r.frame(page, 25, 80));
    EXPECT_EQ(t.differences(page), "");
}

TEST(Renderer, BackgroundsAndBlinkAsStored) {
    // Pages the controller never makes: any attribute byte, as a snapshot
    // may hold it.
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        PageImage page = status_like_page();
        put(page, 2, 1, 0x1F, " white on blue ");
        put(page, 3, 20, 0xCE, "blinking yellow on red");
        put(page, 4, 1, 0x30, "     ");  // blanks on cyan
        put(page, 5, 1, 0x44, "red on red");
        put(page, 6, 1, 0x70, "black on grey");
        Renderer r("housectl", kind.bright);
        Terminal t(kind.rules);
        t.feed(r.frame(page, 25, 80));
        EXPECT_EQ(t.differences(page), "");

        // A blank whose background changes is drawn again; one whose
        // foreground or blink changes is not.
        put(page, 4, 1, 0x50, "  ");
        put(page, 4, 3, 0xBE, "   ");
        std::string bytes = r.frame(page, 25, 80);
        t.feed(bytes);
        EXPECT_EQ(t.differences(page), "");
        EXPECT_NE(bytes.find("\x1b["), std::string::npos);
        EXPECT_LE(bytes.size(), 20u) << ::testing::PrintToString(bytes);
    }
}

TEST(Renderer, SmallTerminalGetsANoticeThenThePage) {
    PageImage page = status_like_page();
    Renderer r("housectl");
    std::string notice = r.frame(page, 24, 80);
    EXPECT_NE(notice.find(posix::small_terminal_notice("housectl")), std::string::npos);
    EXPECT_EQ(notice.find("HOME CONTROL"), std::string::npos);
    // Once is enough while it stays small.
    EXPECT_EQ(r.frame(page, 24, 80), "");
    EXPECT_EQ(r.frame(page, 40, 20).find("HOME CONTROL"), std::string::npos);

    Terminal t(Sgr::emulator, 30, 100);
    t.feed(r.frame(page, 30, 100));
    EXPECT_EQ(t.differences(page), "");
}

TEST(Renderer, TheCursorShowsWhereALineIsTypedAndGoesBeforeAnythingElseIsDrawn) {
    PageImage page = blank_page();
    put(page, 1, 1, 7, "Repeat or exit? (r/e)? ");
    Renderer r("PAGEVIEW");
    Terminal t;
    t.feed(r.frame(page, 25, 80));
    EXPECT_FALSE(t.cursor_visible());
    r.set_cursor(PageCursor{1, 24});
    t.feed(r.frame(page, 25, 80));
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_EQ(t.cursor(), std::make_pair(1, 24));
    // A character typed there: the cursor follows it.
    put(page, 1, 24, 7, "e");
    r.set_cursor(PageCursor{1, 25});
    t.feed(r.frame(page, 25, 80));
    EXPECT_EQ(t.differences(page), "");
    EXPECT_EQ(t.cursor(), std::make_pair(1, 25));
    EXPECT_TRUE(t.cursor_visible());
    // The line ends and a page comes: hidden first, then drawn.
    r.set_cursor(std::nullopt);
    PageImage next = status_like_page();
    std::string bytes = r.frame(next, 25, 80);
    EXPECT_EQ(bytes.rfind("\x1b[?25l", 0), 0u) << ::testing::PrintToString(bytes);
    t.feed(bytes);
    EXPECT_FALSE(t.cursor_visible());
    EXPECT_EQ(t.differences(next), "");
    // A terminal made too small (the console forgets what it showed) gets
    // its notice without the cursor.
    r.set_cursor(PageCursor{1, 24});
    t.feed(r.frame(page, 25, 80));
    EXPECT_TRUE(t.cursor_visible());
    r.invalidate();
    Terminal small(Sgr::emulator, 24, 80);
    small.feed("\x1b[?25h");
    small.feed(r.frame(page, 24, 80));
    EXPECT_FALSE(small.cursor_visible());
}

TEST(Renderer, InvalidateRedrawsInFull) {
    PageImage page = status_like_page();
    Renderer r("housectl");
    r.frame(page, 25, 80);
    r.invalidate();
    // Another program has drawn over the terminal in the meantime.
    Terminal t;
    t.feed("\x1b[2J\x1b[5;5Hjunk");
    t.feed(r.frame(page, 25, 80));
    EXPECT_EQ(t.differences(page), "");
}

}  // namespace
