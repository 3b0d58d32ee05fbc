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

void write_text(PageImage& page, PageCursor& at, const std::string& text, uint8_t attribute) {
    // Whole runs of a row at a time: the controller's redraw writes about a
    // thousand cells a second.
    size_t done = 0;
    while (done < text.size()) {
        if (at.col > Screen_cols) next_line(page, at);
        size_t room = static_cast<size_t>(Screen_cols - at.col + 1);
        size_t n = std::min(room, text.size() - done);
        uint8_t* cell = &page[cell_offset(at.row, at.col)];
        for (size_t i = 0; i < n; ++i) {
            cell[2 * i] = static_cast<uint8_t>(text[done + i]);
            cell[2 * i + 1] = attribute;
        }
        at.col += static_cast<int>(n);
        done += n;
    }
}

void pad_to_zone(PageImage& page, PageCursor& at, uint8_t attribute) {
    if (at.col > Screen_cols) next_line(page, at);
    int next = ((at.col - 1) / Zone_width + 1) * Zone_width + 1;
    write_text(page, at, std::string(static_cast<size_t>(std::min(next, Screen_cols + 1) - at.col), ' '), attribute);
}
