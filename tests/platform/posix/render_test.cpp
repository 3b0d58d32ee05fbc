// The page image on a terminal: what the renderer sends must leave a
// terminal showing exactly the page, and send little when little changed.
#include <gtest/gtest.h>

#include <random>

#include "page/cp437.h"
#include "page/page.h"
#include "platform/posix/render.h"

namespace {

using posix::Renderer;

// A terminal 80 columns wide without automatic wrap, as the console sets it
// up, understanding the sequences a renderer may use. Anything else, or a
// scroll, is a fault of the renderer.
class Terminal {
public:
    Terminal(int rows = Screen_rows, int cols = Screen_cols)
        : rows_(rows), cols_(cols), cells_(rows * cols) {}

    void feed(const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            unsigned char b = static_cast<unsigned char>(s[i]);
            if (b == 27) {
                i = escape(s, i);
            } else if (b == '\r') {
                col_ = 1, ++i;
            } else if (b == '\n') {
                if (++row_ > rows_) fault("scrolled");
                ++i;
            } else if (b == '\b') {
                col_ = std::max(1, col_ - 1), ++i;
            } else if (b < 32) {
                fault("control byte " + std::to_string(b)), ++i;
            } else {
                size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
                Cell& c = at(row_, col_);
                c.glyph = s.substr(i, len);
                c.fg = fg_, c.bg = bg_, c.blink = blink_;
                if (col_ < cols_) ++col_;
                i += len;
            }
        }
    }

    // The differences between the screen and how `page` must look.
    std::string differences(const PageImage& page) const {
        // SGR foreground of each PC colour; the background of colours 0..7
        // is 10 more.
        static const int Sgr_of_pc[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
        std::string out;
        for (int r = 1; r <= Screen_rows; ++r)
            for (int col = 1; col <= Screen_cols; ++col) {
                int i = ((r - 1) * Screen_cols + col - 1) * 2;
                uint8_t ch = page[i], attr = page[i + 1];
                int fg = attr & 15, bg = (attr >> 4) & 7;
                const Cell& c = cells_[(r - 1) * cols_ + col - 1];
                std::string where = " at " + std::to_string(r) + "," + std::to_string(col) + "; ";
                if (c.bg != Sgr_of_pc[bg] + 10) out += "background " + std::to_string(c.bg) + where;
                // Text in the colour of its background cannot be seen.
                bool invisible = ch == 0 || ch == ' ' || ch == 255 || fg == bg;
                if (invisible) {
                    if (c.glyph != " ") out += "'" + c.glyph + "' instead of a blank" + where;
                    continue;
                }
                if (c.glyph != cp437_to_utf8(ch)) out += "'" + c.glyph + "' for " + std::to_string(ch) + where;
                if (c.fg != Sgr_of_pc[attr & 15]) out += "colour " + std::to_string(c.fg) + where;
                if (c.blink != ((attr & 0x80) != 0)) out += "blink" + where;
            }
        return out + faults_;
    }

    bool cursor_visible() const { return cursor_visible_; }
    std::pair<int, int> cursor() const { return {row_, col_}; }

    std::string text_of_row(int r) const {
        std::string s;
        for (int col = 1; col <= cols_; ++col) s += cells_[(r - 1) * cols_ + col - 1].glyph;
        return s;
    }

private:
    struct Cell {
        std::string glyph = "?";  // never drawn
        int fg = 0, bg = 0;
        bool blink = false;
    };

    Cell& at(int r, int c) { return cells_[(r - 1) * cols_ + (c - 1)]; }
    void fault(const std::string& what) { faults_ += what + "; "; }

    size_t escape(const std::string& s, size_t i) {
        if (i + 1 >= s.size() || s[i + 1] != '[') {
            fault("bare escape");
            return i + 1;
        }
        size_t j = i + 2;
        bool private_mode = j < s.size() && s[j] == '?';
        if (private_mode) ++j;
        std::vector<int> p;
        int n = -1;
        for (; j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';'); ++j) {
            if (s[j] == ';') p.push_back(n), n = -1;
            else n = (n < 0 ? 0 : n) * 10 + (s[j] - '0');
        }
        p.push_back(n);
        if (j >= s.size()) {
            fault("unfinished sequence");
            return j;
        }
        char fin = s[j];
        auto arg = [&](size_t k, int fallback) { return k < p.size() && p[k] >= 0 ? p[k] : fallback; };
        if (private_mode) {  // modes: not part of what is shown, but for the cursor's
            if (arg(0, 0) == 25) cursor_visible_ = fin == 'h';
            return j + 1;
        }
        switch (fin) {
            case 'H': row_ = arg(0, 1), col_ = arg(1, 1); break;
            case 'r': row_ = 1, col_ = 1; break;  // whole screen scrolls, cursor home
            case 'A': row_ = std::max(1, row_ - arg(0, 1)); break;
            case 'B': row_ = std::min(rows_, row_ + arg(0, 1)); break;
            case 'C': col_ = std::min(cols_, col_ + arg(0, 1)); break;
            case 'D': col_ = std::max(1, col_ - arg(0, 1)); break;
            case 'J':
                if (arg(0, 0) != 2) fault("partial erase");
                for (Cell& c : cells_) c = Cell{" ", fg_, bg_, false};
                break;
            case 'm':
                for (size_t k = 0; k < p.size(); ++k) {
                    int v = arg(k, 0);
                    if (v == 0) fg_ = 39, bg_ = 49, blink_ = false;
                    else if (v == 5) blink_ = true;
                    else if (v == 25) blink_ = false;
                    else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) fg_ = v;
                    else if (v >= 40 && v <= 47) bg_ = v;
                    else fault("attribute " + std::to_string(v));
                }
                break;
            default: fault(std::string("sequence ") + fin);
        }
        return j + 1;
    }

    int rows_, cols_;
    std::vector<Cell> cells_;
    int row_ = 1, col_ = 1;
    int fg_ = 39, bg_ = 49;
    bool blink_ = false;
    bool cursor_visible_ = false;
    std::string faults_;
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

TEST(Renderer, FirstFrameDrawsTheWholePage) {
    PageImage page = status_like_page();
    Renderer r("housectl");
    Terminal t;
    std::string bytes = r.frame(page, 25, 80);
    t.feed(bytes);
    EXPECT_EQ(t.differences(page), "");
    EXPECT_NE(t.text_of_row(21).find("░▒▓█ ☺☻→← é£ß°"), std::string::npos) << t.text_of_row(21);
    // Nothing changed: nothing to send.
    EXPECT_EQ(r.frame(page, 25, 80), "");
}

TEST(Renderer, ChangesLeaveTheTerminalShowingThePage) {
    // Random edits, from one cell to whole rows, frame after frame: any slip
    // in cursor or colour bookkeeping shows as a wrong cell.
    std::mt19937 random(12345);
    PageImage page = status_like_page();
    Renderer r("housectl");
    Terminal t;
    t.feed(r.frame(page, 25, 80));
    for (int frame = 0; frame < 300; ++frame) {
        int edits = 1 + static_cast<int>(random() % 12);
        for (int e = 0; e < edits; ++e) {
            int cell = static_cast<int>(random() % (Screen_rows * Screen_cols));
            int run = random() % 3 == 0 ? static_cast<int>(random() % 20) : 1;
            uint8_t attr = static_cast<uint8_t>(random() % 16 | (random() % 6 == 0 ? 0x80 : 0) | (random() % 4 == 0 ? (random() % 8) << 4 : 0));
            for (int k = 0; k < run && cell + k < Screen_rows * Screen_cols; ++k) {
                page[2 * (cell + k)] = random() % 3 == 0 ? ' ' : static_cast<uint8_t>(random() % 256);
                page[2 * (cell + k) + 1] = attr;
            }
        }
        t.feed(r.frame(page, 25, 80));
        ASSERT_EQ(t.differences(page), "") << "after frame " << frame;
    }
}

TEST(Renderer, ClockTickSendsTheFewestBytes) {
    PageImage page = status_like_page();
    Renderer r("housectl");
    Terminal t;
    t.feed(r.frame(page, 25, 80));
    // Idle seconds: only digits of the time text change. Each frame is the
    // changed digits and the shortest way there from the end of the last
    // one: a backspace or two, ESC[nD further back, and an unchanged ':' in
    // between written again rather than stepped over.
    struct Case { const char* time; size_t bytes; };
    const Case cases[] = {
        {"12:34:57", 13},  // from the bottom row: ESC[24;9H, the clock's colour, a digit
        {"12:34:58", 2},   // \b and one digit
        {"12:34:59", 2},
        {"12:35:00", 8},   // ESC[4D, "5:00"
        {"12:35:01", 2},
        {"12:35:09", 2},
        {"12:35:10", 4},   // \b\b and two digits
        {"12:40:00", 8},   // ESC[5D, "40:0"
    };
    for (const Case& k : cases) {
        put(page, 24, 2, 12, k.time);
        std::string bytes = r.frame(page, 25, 80);
        t.feed(bytes);
        EXPECT_EQ(t.differences(page), "") << k.time;
        EXPECT_EQ(bytes.size(), k.bytes) << k.time << ": " << ::testing::PrintToString(bytes);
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
    PageImage page = status_like_page();
    put(page, 2, 1, 0x1F, " white on blue ");
    put(page, 3, 20, 0xCE, "blinking yellow on red");
    put(page, 4, 1, 0x30, "     ");  // blanks on cyan
    put(page, 5, 1, 0x44, "red on red");
    put(page, 6, 1, 0x70, "black on grey");
    Renderer r("housectl");
    Terminal t;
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

TEST(Renderer, SmallTerminalGetsANoticeThenThePage) {
    PageImage page = status_like_page();
    Renderer r("housectl");
    std::string notice = r.frame(page, 24, 80);
    EXPECT_NE(notice.find(posix::small_terminal_notice("housectl")), std::string::npos);
    EXPECT_EQ(notice.find("HOME CONTROL"), std::string::npos);
    // Once is enough while it stays small.
    EXPECT_EQ(r.frame(page, 24, 80), "");
    EXPECT_EQ(r.frame(page, 40, 20).find("HOME CONTROL"), std::string::npos);

    Terminal t(30, 100);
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
    Terminal small(24, 80);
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
