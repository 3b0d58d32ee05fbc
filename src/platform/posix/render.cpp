#include "platform/posix/render.h"

#include <cctype>
#include <cstring>

#include "page/attribute.h"
#include "page/cp437.h"

namespace posix {
namespace {

// ANSI colour numbers of PC colours 0..7 (the two palettes order red and
// blue the other way round); 8..15 are their bright versions.
const int Ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string csi(int n, char final) { return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final; }

std::string cursor_position(int row, int col) {
    if (row == 1 && col == 1) return "\x1b[H";
    if (col == 1) return "\x1b[" + std::to_string(row) + "H";
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

bool is_blank(const auto& cell) { return cell.ch == ' '; }

}  // namespace

Renderer::Cell Renderer::look(uint8_t ch, uint8_t attr) {
    // A blank, a null, 255 and text in the colour of its background all
    // look alike: the background alone, which blink does not touch.
    if (ch == 0 || ch == ' ' || ch == 255 || foreground_of(attr) == background_of(attr))
        return {' ', static_cast<uint8_t>(background_of(attr) << 4)};
    return {ch, attr};
}

bool Renderer::in_pen(const Cell& cell) const {
    // A cell not drawn yet (ch 0) is in no pen.
    if (cell.ch == 0 || background_of(cell.attr) != bg_) return false;
    return is_blank(cell) || (foreground_of(cell.attr) == fg_ && blinks(cell.attr) == blink_);
}

bool Renderer::can_rewrite(int row, int from, int to) const {
    // Writing the cells again moves the cursor over them when they already
    // look like that in the current pen.
    for (int col = from; col < to; ++col)
        if (!in_pen(shown_[(row - 1) * Screen_cols + col - 1])) return false;
    return true;
}

std::string Renderer::horizontal(int row, int from, int to) const {
    std::string best;
    if (to == from) return best;
    auto rewrite = [&](int a, int b) {
        std::string s;
        for (int col = a; col < b; ++col) s += cp437_to_utf8(shown_[(row - 1) * Screen_cols + col - 1].ch);
        return s;
    };
    auto consider = [&](const std::string& s) {
        if (best.empty() || s.size() < best.size()) best = s;
    };
    if (to > from) {
        consider(csi(to - from, 'C'));
        if (to - from <= 4 && can_rewrite(row, from, to)) consider(rewrite(from, to));
    } else {
        // Up to three cells back, backspaces are shorter than ESC[nD.
        int back = from - to;
        consider(to == 1 ? "\r" : back <= 3 ? std::string(static_cast<size_t>(back), '\b') : csi(back, 'D'));
        if (to > 1) {
            consider("\r" + csi(to - 1, 'C'));
            if (to - 1 <= 4 && can_rewrite(row, 1, to)) consider("\r" + rewrite(1, to));
        }
    }
    return best;
}

void Renderer::move_to(std::string& out, int row, int col) const {
    std::string best = cursor_position(row, col);
    if (row_ > 0) {
        std::string s;
        // A line feed keeps the column (no output translation in raw mode).
        if (row >= row_ && row - row_ <= 3) s = std::string(row - row_, '\n') + horizontal(row, col_, col);
        else if (row == row_ - 1) s = "\x1b[A" + horizontal(row, col_, col);
        if (!s.empty() && s.size() < best.size()) best = s;
    }
    out += best;
}

void Renderer::set_style(std::string& out, const Cell& cell) {
    if (in_pen(cell)) return;
    std::string parts;
    auto add = [&parts](int sgr) { parts += (parts.empty() ? "" : ";") + std::to_string(sgr); };
    int bg = background_of(cell.attr);
    if (bg != bg_) add(40 + Ansi_of_pc[bg]);
    bg_ = bg;
    if (!is_blank(cell)) {
        int fg = foreground_of(cell.attr);
        bool blink = blinks(cell.attr);
        if (blink != blink_) add(blink ? 5 : 25);
        if (fg != fg_) {
            if (bright_ == BrightColours::own) {
                add((fg < 8 ? 30 : 90) + Ansi_of_pc[fg & 7]);
            } else {
                bool bold = fg >= 8;
                if (bold != (fg_ >= 8)) add(bold ? 1 : 22);
                // Green after light green needs the intensity alone.
                if (fg_ < 0 || (fg & 7) != (fg_ & 7)) add(30 + Ansi_of_pc[fg & 7]);
            }
        }
        fg_ = fg;
        blink_ = blink;
    }
    out += "\x1b[" + parts + "m";
}

BrightColours bright_colours_of(const char* term) {
    if (!term) return BrightColours::own;
    // A family name and a number: vt100, vt220, cons25, con80x25, not vte.
    auto numbered = [term](const char* family) {
        size_t n = std::strlen(family);
        return std::strncmp(term, family, n) == 0 && std::isdigit(static_cast<unsigned char>(term[n]));
    };
    if (std::strncmp(term, "linux", 5) == 0 || numbered("vt") || numbered("cons") || numbered("con"))
        return BrightColours::bold;
    return BrightColours::own;
}

std::string small_terminal_notice(const std::string& program) { return program + " needs an 80x25 terminal"; }

void Renderer::place_cursor(std::string& out) {
    if (!cursor_) return;
    if (row_ != cursor_->row || col_ != cursor_->col) {
        move_to(out, cursor_->row, cursor_->col);
        row_ = cursor_->row;
        col_ = cursor_->col;
    }
    if (!cursor_shown_ || !cursor_known_) out += "\x1b[?25h";
    cursor_shown_ = cursor_known_ = true;
}

std::string Renderer::frame(const PageImage& page, int rows, int cols) {
    std::string out;
    // A cursor that is to go goes before anything is drawn; one that is to
    // show comes once the page is drawn.
    bool fits = rows >= Screen_rows && cols >= Screen_cols;
    if ((cursor_shown_ || !cursor_known_) && !(cursor_ && fits)) {
        out += "\x1b[?25l";
        cursor_shown_ = false;
        cursor_known_ = true;
    }
    if (!fits) {
        if (!notice_) {
            out += "\x1b[0;40m\x1b[2J\x1b[H" + notice_text_.substr(0, cols > 0 ? static_cast<size_t>(cols) : 0);
            notice_ = true;
            reset_pen();
            row_ = 0;
        }
        valid_ = false;
        return out;
    }
    if (notice_ || !valid_) {
        // Every cell is written, so its background is the stored one even
        // where the terminal erases to another colour. The scrolling region is reset
        // in case a program run in between left one set.
        out += "\x1b[0;40m\x1b[r\x1b[2J";
        shown_.fill(Cell{});
        shown_cleared_ = true;
        reset_pen();
        last_page_.fill(0);
        row_ = 0;
        valid_ = true;
        notice_ = false;
    }
    // The same page as last time: nothing to look at cell by cell.
    if (page != last_page_) draw(out, page);
    place_cursor(out);
    return out;
}

void Renderer::draw(std::string& out, const PageImage& page) {
    // Each cell shown looks like its cell of the last page, unless the
    // terminal was cleared since: a row the same as it was on that page
    // then has nothing to draw.
    bool cleared = shown_cleared_;
    shown_cleared_ = false;
    for (int row = 1; row <= Screen_rows; ++row) {
        size_t from = static_cast<size_t>(row - 1) * Screen_cols * 2;
        if (!cleared && std::memcmp(page.data() + from, last_page_.data() + from, Screen_cols * 2) == 0) continue;
        for (int col = 1; col <= Screen_cols; ++col) {
            int i = (row - 1) * Screen_cols + col - 1;
            Cell want = look(page[2 * i], page[2 * i + 1]);
            if (shown_[i] == want) continue;
            if (row_ != row || col_ != col) move_to(out, row, col);
            set_style(out, want);
            out += cp437_to_utf8(want.ch);
            shown_[i] = want;
            row_ = row;
            col_ = col + 1;
            // At the right margin terminals differ on where the cursor
            // stays: place it afresh.
            if (col == Screen_cols) row_ = 0;
        }
    }
    last_page_ = page;
}

}  // namespace posix
