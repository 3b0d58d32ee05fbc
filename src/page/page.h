#pragma once
// The 80x25 text page as a colour text adapter holds it: 2000 cells of
// (character, attribute), row by row from row 1, column 1. Knows nothing of
// the controller: the console, the terminal renderer, the snapshot files and
// the programs that show them all share it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int Screen_rows = 25;
constexpr int Screen_cols = 80;
constexpr int Page_bytes = Screen_rows * Screen_cols * 2;
using PageImage = std::array<uint8_t, Page_bytes>;

// Byte offset of the character of cell (row, col), both from 1; its
// attribute follows it.
constexpr int cell_offset(int row, int col) { return ((row - 1) * Screen_cols + (col - 1)) * 2; }

// Every cell a blank in colour 7.
void blank_page(PageImage& page);
// One row as UTF-8 text, code page 437 translated.
std::string row_text(const PageImage& page, int row);
// The page as plain text lines, each ending in a line feed, without the
// blanks at the ends of rows and without the empty rows at the bottom.
std::string page_lines(const PageImage& page);

// Where the next character goes when text is written on a page as a
// console writes it: on from the cursor, on at the next row past column 80,
// the page scrolling up one row past row 25.
struct PageCursor {
    int row = 1, col = 1;
};
void write_text(PageImage& page, PageCursor& at, std::string_view text, uint8_t attribute);
// `n` blanks written the same way.
void write_blanks(PageImage& page, PageCursor& at, size_t n, uint8_t attribute);
// Column 1 of the next row.
void next_line(PageImage& page, PageCursor& at);
// Blanks up to the next 14-column print zone (columns 15, 29, 43, ...); a
// cursor on a boundary still moves to the next one.
void pad_to_zone(PageImage& page, PageCursor& at, uint8_t attribute);
