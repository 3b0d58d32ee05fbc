#include "console/screen.h"

#include <algorithm>

#include "console/numtext.h"
#include "core/controller.h"

namespace {

PageImage& page_written(Controller& c) { return c.screen.pages[c.screen.write_page]; }

void scroll_up(PageImage& p) {
    for (int i = 0; i < (Screen_rows - 1) * Screen_cols * 2; ++i) p[i] = p[i + Screen_cols * 2];
    for (int i = (Screen_rows - 1) * Screen_cols * 2; i < Page_bytes; i += 2) {
        p[i] = ' ';
        p[i + 1] = attribute_of(Colour::grey);
    }
}

void next_row(Controller& c) {
    c.screen.col = 1;
    if (++c.screen.row > Screen_rows) {
        scroll_up(page_written(c));
        c.screen.row = Screen_rows;
    }
}

}  // namespace

Screen::Screen() {
    for (PageImage& p : pages) blank_page(p);
}

void clear_screen(Controller& c) {
    blank_page(page_written(c));
    c.screen.row = 1;
    c.screen.col = 1;
}

void set_colour(Controller& c, int colour) { c.screen.colour = colour & 31; }

void locate(Controller& c, int row, int col) {
    if (row >= 1 && row <= Screen_rows) c.screen.row = row;
    if (col >= 1 && col <= Screen_cols) c.screen.col = col;
}

void print_text(Controller& c, const std::string& text) {
    // Whole runs of a row at a time: the redraw writes about a thousand
    // cells a second.
    size_t done = 0;
    const uint8_t attr = attribute_of(c.screen.colour);
    while (done < text.size()) {
        if (c.screen.col > Screen_cols) next_row(c);
        size_t room = static_cast<size_t>(Screen_cols - c.screen.col + 1);
        size_t n = std::min(room, text.size() - done);
        uint8_t* cell = &page_written(c)[cell_offset(c.screen.row, c.screen.col)];
        for (size_t i = 0; i < n; ++i) {
            cell[2 * i] = static_cast<uint8_t>(text[done + i]);
            cell[2 * i + 1] = attr;
        }
        c.screen.col += static_cast<int>(n);
        done += n;
    }
}

void print_number(Controller& c, double value) { print_text(c, number_text(value)); }

void print_blanks(Controller& c, int n) {
    if (n > 0) print_text(c, std::string(static_cast<size_t>(n), ' '));
}

void print_zone(Controller& c) {
    // From column 1, 15, 29, ...: a position on a boundary still moves on.
    if (c.screen.col > Screen_cols) next_row(c);
    int next = ((c.screen.col - 1) / 14 + 1) * 14 + 1;
    print_blanks(c, std::min(next, Screen_cols + 1) - c.screen.col);
}

void new_line(Controller& c) { next_row(c); }

void put(Controller& c, int row, int col, int colour, const std::string& text) {
    set_colour(c, colour);
    locate(c, row, col);
    print_text(c, text);
}

void print_field(Controller& c, int row, int col, int width, const std::string& text) {
    locate(c, row, col);
    print_blanks(c, width);
    locate(c, row, col);
    print_text(c, text);
}

uint8_t cell_char(const Screen& s, int page, int row, int col) {
    return s.pages[page][cell_offset(row, col)];
}

uint8_t cell_attr(const Screen& s, int page, int row, int col) {
    return s.pages[page][cell_offset(row, col) + 1];
}

std::string row_text(const Screen& s, int page, int row) { return row_text(s.pages[page], row); }

void present_screen(Controller& c) {
    if (c.io.console) c.io.console->present(c.screen.pages[c.screen.view_page]);
}

void show_page(Controller& c, int page) {
    if (page < 0 || page >= Page_count) return;
    c.screen.write_page = page;
    c.screen.view_page = page;
    present_screen(c);
}
