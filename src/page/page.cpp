#include "page/page.h"

#include <algorithm>

#include "page/attribute.h"
#include "page/cp437.h"

namespace {

constexpr int Row_bytes = Screen_cols * 2;
constexpr int Zone_width = 14;

void blank_cells(PageImage& page, int from, int to) {
    for (int i = from; i < to; i += 2) {
        page[i] = ' ';
        page[i + 1] = attribute_of(Colour::grey);
    }
}

}  // namespace

void blank_page(PageImage& page) { blank_cells(page, 0, Page_bytes); }

std::string row_text(const PageImage& page, int row) {
    std::string out;
    for (int col = 1; col <= Screen_cols; ++col) out += cp437_to_utf8(page[cell_offset(row, col)]);
    return out;
}

std::string page_lines(const PageImage& page) {
    std::string out, pending;
    for (int row = 1; row <= Screen_rows; ++row) {
        std::string line = row_text(page, row);
        line.erase(line.find_last_not_of(' ') + 1);
        pending += line + "\n";
        if (!line.empty()) {
            out += pending;
            pending.clear();
        }
    }
    return out;
}

void next_line(PageImage& page, PageCursor& at) {
    at.col = 1;
    if (++at.row <= Screen_rows) return;
    std::copy(page.begin() + Row_bytes, page.end(), page.begin());
    blank_cells(page, Page_bytes - Row_bytes, Page_bytes);
    at.row = Screen_rows;
}

namespace {

// `n` cells from the cursor on: the characters of `text`, or blanks when it
// is null. Whole runs of a row at a time, each in one tight loop: the
// controller's redraw writes about a thousand cells a second.
void write_cells(PageImage& page, PageCursor& at, const char* text, size_t n, uint8_t attribute) {
    size_t done = 0;
    while (done < n) {
        if (at.col > Screen_cols) next_line(page, at);
        size_t room = static_cast<size_t>(Screen_cols - at.col + 1);
        size_t run = std::min(room, n - done);
        uint8_t* __restrict cell = &page[cell_offset(at.row, at.col)];
        if (text) {
            const char* __restrict from = text + done;
            for (size_t i = 0; i < run; ++i) {
                cell[2 * i] = static_cast<uint8_t>(from[i]);
                cell[2 * i + 1] = attribute;
            }
        } else {
            for (size_t i = 0; i < run; ++i) {
                cell[2 * i] = ' ';
                cell[2 * i + 1] = attribute;
            }
        }
        at.col += static_cast<int>(run);
        done += run;
    }
}

}  // namespace

void write_text(PageImage& page, PageCursor& at, std::string_view text, uint8_t attribute) {
    write_cells(page, at, text.data(), text.size(), attribute);
}

void write_blanks(PageImage& page, PageCursor& at, size_t n, uint8_t attribute) {
    write_cells(page, at, nullptr, n, attribute);
}

void pad_to_zone(PageImage& page, PageCursor& at, uint8_t attribute) {
    if (at.col > Screen_cols) next_line(page, at);
    int next = ((at.col - 1) / Zone_width + 1) * Zone_width + 1;
    write_blanks(page, at, static_cast<size_t>(std::min(next, Screen_cols + 1) - at.col), attribute);
}
