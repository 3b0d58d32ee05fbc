#pragma once
// A terminal 80 columns wide without automatic wrap, as the console sets it
// up, understanding the sequences a renderer may use, with the colour rules
// of one of the two kinds of terminal the renderer speaks to. Anything else,
// or a scroll, is a fault of the renderer.
#include <algorithm>
#include <string>
#include <vector>

#include "page/cp437.h"
#include "page/page.h"

namespace model {

enum class Sgr {
    // A terminal emulator: 30-37 the eight dark foregrounds, 90-97 the
    // eight bright ones, each a colour of its own; no intensity.
    emulator,
    // The Linux console: 1 makes the pen intense (the bright bit) and 90-97
    // are intensity plus the colour 0-7; the intensity stays through 30-37
    // until 22 or 0. 30-37 and 40-47 set the colour alone, 39 and 49 the
    // default colours.
    kernel_console,
};

class Terminal {
public:
    explicit Terminal(Sgr rules = Sgr::emulator, int rows = Screen_rows, int cols = Screen_cols)
        : rules_(rules), rows_(rows), cols_(cols), cells_(rows * cols) {}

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
                c.fg = foreground(), c.bg = bg_, c.blink = blink_;
                if (col_ < cols_) ++col_;
                i += len;
            }
        }
    }

    // The differences between the screen and how `page` must look: every
    // cell's glyph, background, and for visible text its foreground and
    // blink. Empty when the screen shows the page.
    std::string differences(const PageImage& page) const {
        std::string out;
        for (int r = 1; r <= Screen_rows; ++r)
            for (int col = 1; col <= Screen_cols; ++col) {
                int i = ((r - 1) * Screen_cols + col - 1) * 2;
                uint8_t ch = page[i], attr = page[i + 1];
                int fg = attr & 15, bg = (attr >> 4) & 7;
                const Cell& c = cells_[(r - 1) * cols_ + col - 1];
                std::string where = " at " + std::to_string(r) + "," + std::to_string(col) + "; ";
                if (c.bg != bg) out += "background " + std::to_string(c.bg) + " for " + std::to_string(bg) + where;
                // Text in the colour of its background cannot be seen.
                bool invisible = ch == 0 || ch == ' ' || ch == 255 || fg == bg;
                if (invisible) {
                    if (c.glyph != " ") out += "'" + c.glyph + "' instead of a blank" + where;
                    continue;
                }
                if (c.glyph != cp437_to_utf8(ch)) out += "'" + c.glyph + "' for " + std::to_string(ch) + where;
                if (c.fg != fg) out += "colour " + std::to_string(c.fg) + " for " + std::to_string(fg) + where;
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
    // Colours are PC colours (foreground 0..15, background 0..7); -1 is the
    // terminal's own default, which no page cell asks for.
    struct Cell {
        std::string glyph = "?";  // never drawn
        int fg = -1, bg = -1;
        bool blink = false;
    };

    // PC colour of each ANSI colour 0..7 (and the other way round: the two
    // orders swap red and blue).
    static constexpr int Pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

    Cell& at(int r, int c) { return cells_[(r - 1) * cols_ + (c - 1)]; }
    void fault(const std::string& what) { faults_ += what + "; "; }
    int foreground() const { return colour_ < 0 ? -1 : Pc_of_ansi[colour_] | (bright_ ? 8 : 0); }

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
                for (Cell& c : cells_) c = Cell{" ", foreground(), bg_, false};
                break;
            case 'm':
                for (size_t k = 0; k < p.size(); ++k) attribute(arg(k, 0));
                break;
            default: fault(std::string("sequence ") + fin);
        }
        return j + 1;
    }

    void attribute(int v) {
        bool console = rules_ == Sgr::kernel_console;
        if (v == 0) colour_ = -1, bright_ = false, bg_ = -1, blink_ = false;
        else if (v == 5) blink_ = true;
        else if (v == 25) blink_ = false;
        else if (v >= 30 && v <= 37) colour_ = v - 30, bright_ = console && bright_;
        else if (v >= 90 && v <= 97) colour_ = v - 90, bright_ = true;
        else if (v >= 40 && v <= 47) bg_ = Pc_of_ansi[v - 40];
        else if (console && v == 1) bright_ = true;
        else if (console && v == 22) bright_ = false;
        else if (console && v == 39) colour_ = -1;
        else if (console && v == 49) bg_ = -1;
        else fault("attribute " + std::to_string(v));
    }

    Sgr rules_;
    int rows_, cols_;
    std::vector<Cell> cells_;
    int row_ = 1, col_ = 1;
    int colour_ = -1, bg_ = -1;  // ANSI colour 0..7 of the pen, -1 the default; bg_ a PC colour
    bool bright_ = false;        // the emulator's bright colour, or the console's intensity
    bool blink_ = false;
    bool cursor_visible_ = false;
    std::string faults_;
};

}  // namespace model
