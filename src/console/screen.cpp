/*
 * Draws text into the in-memory text pages and hands one of them to the platform console. Drawing
 * calls change the page at write_page, from the cursor and colour kept in the Controller's Screen,
 * so each call picks up where the one before it left off. Elements that never change take a second
 * path: fixed_field renders them once on a scratch page, and put copies the finished cells.
 * Nothing drawn reaches the platform console until present_screen passes it the page at view_page.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstring>

#include "console/numtext.h"
#include "state/controller.h"

namespace {

PageImage& page_written(Controller& c) { return c.screen.pages[c.screen.write_page]; }

}  // namespace

Screen::Screen() {
    for (PageImage& p : pages) blank_page(p);
}

void clear_screen(Controller& c) {
    blank_page(page_written(c));
    c.screen.cursor = PageCursor{};
}

// The mask keeps the colour in 0..31, so 33 becomes 1.
void set_colour(Controller& c, int colour) { c.screen.colour = colour & 31; }

// Row and column are checked separately, and one out of range keeps its old value: locate(c, 0,
// 10) moves to column 10 of the current row.
void locate(Controller& c, int row, int col) {
    if (row >= 1 && row <= Screen_rows) c.screen.cursor.row = row;
    if (col >= 1 && col <= Screen_cols) c.screen.cursor.col = col;
}

void locate(Controller& c, const Region& at) { locate(c, at.row, at.col); }

void print_text(Controller& c, std::string_view text) {
    write_text(page_written(c), c.screen.cursor, text, attribute_of(c.screen.colour));
}

void print_number(Controller& c, double value) {
    char buf[Number_room];
    print_text(c, std::string_view(buf, number_into(buf, value)));
}

void print_blanks(Controller& c, int n) {
    // Without the test a negative count would turn into a huge size_t.
    if (n > 0) write_blanks(page_written(c), c.screen.cursor, static_cast<size_t>(n), attribute_of(c.screen.colour));
}

void print_zone(Controller& c) { pad_to_zone(page_written(c), c.screen.cursor, attribute_of(c.screen.colour)); }

void new_line(Controller& c) { next_line(page_written(c), c.screen.cursor); }

void put(Controller& c, int row, int col, int colour, std::string_view text) {
    set_colour(c, colour);
    locate(c, row, col);
    print_text(c, text);
}

void put(Controller& c, const Region& at, std::string_view text) { put(c, at, at.colour, text); }

void put(Controller& c, const Region& at, int colour, std::string_view text) { put(c, at.row, at.col, colour, text); }

void blank(Controller& c, const Region& at) {
    locate(c, at);
    print_blanks(c, at.width);
}

void clear_field(Controller& c, const Region& at) {
    blank(c, at);
    locate(c, at);
}

FixedText fixed_field(int row, int col, int width, int colour, std::string_view text) {
    // Blanks, then the text over them, on a page of its own.
    PageImage scratch{};
    PageCursor at{row, col};
    uint8_t attribute = attribute_of(colour);
    size_t cells = std::max(text.size(), static_cast<size_t>(width));
    write_blanks(scratch, at, cells, attribute);
    // write_blanks has moved the cursor past the blanks. It goes back so that the text starts the
    // field and f.end is taken from the text.
    at = PageCursor{row, col};
    write_text(scratch, at, text, attribute);
    FixedText f;
    f.offset = static_cast<uint16_t>(cell_offset(row, col));
    // Two bytes a cell, held to the 160 of one row: width 14 with an empty text gives 28 bytes.
    f.bytes = static_cast<uint16_t>(std::min(cells * 2, f.cells.size()));
    std::copy_n(scratch.begin() + f.offset, f.bytes, f.cells.begin());
    f.end = at;
    f.colour = colour & 31;
    return f;
}

FixedText fixed_text(int row, int col, int colour, std::string_view text) {
    return fixed_field(row, col, 0, colour, text);
}

FixedText fixed_text(const Region& at, int colour, std::string_view text) {
    return fixed_field(at.row, at.col, 0, colour, text);
}

FixedText fixed_field(const Region& at, int colour, std::string_view text) {
    return fixed_field(at.row, at.col, at.width, colour, text);
}

namespace {

// `n` bytes, an even number, in as few moves as the sizes allow: the last
// move overlaps the one before it rather than copy byte by byte. A fixed
// element is a few dozen bytes, copied every cycle.
void copy_cells(uint8_t* __restrict to, const uint8_t* __restrict from, size_t n) {
    auto move = [&]<size_t Size>(size_t at) { std::memcpy(to + at, from + at, Size); };
    if (n >= 16) {
        size_t i = 0;
        for (; i + 16 <= n; i += 16) move.operator()<16>(i);
        // The rest is covered by a move that ends at n: 40 bytes go as 0..15, 16..31 and 24..39,
        // with 24..31 written twice alike.
        if (i < n) move.operator()<16>(n - 16);
    } else if (n >= 8) {
        move.operator()<8>(0);
        move.operator()<8>(n - 8);
    } else if (n >= 4) {
        move.operator()<4>(0);
        move.operator()<4>(n - 4);
    } else if (n >= 2) {
        move.operator()<2>(0);
    }
}

}  // namespace

void put(Controller& c, const FixedText& text) {
    copy_cells(page_written(c).data() + text.offset, text.cells.data(), text.bytes);
    c.screen.colour = text.colour;
    c.screen.cursor = text.end;
}

void put(Controller& c, std::span<const FixedText> texts) {
    // back() needs an element; an empty list leaves colour and cursor as they are.
    if (texts.empty()) return;
    uint8_t* page = page_written(c).data();
    for (const FixedText& t : texts) copy_cells(page + t.offset, t.cells.data(), t.bytes);
    c.screen.colour = texts.back().colour;
    c.screen.cursor = texts.back().end;
}

uint8_t cell_char(const Screen& s, int page, int row, int col) { return s.pages[page][cell_offset(row, col)]; }

uint8_t cell_attr(const Screen& s, int page, int row, int col) { return s.pages[page][cell_offset(row, col) + 1]; }

std::string row_text(const Screen& s, int page, int row) { return row_text(s.pages[page], row); }

void present_screen(Controller& c) {
    if (c.io.console) c.io.console->present(c.screen.pages[c.screen.view_page]);
}

// A page outside 0..4 changes nothing. The console gets the page as it stands at this call, and
// the cursor and colour carry over from the page left.
void show_page(Controller& c, int page) {
    if (page < 0 || page >= Page_count) return;
    c.screen.write_page = page;
    c.screen.view_page = page;
    present_screen(c);
}
