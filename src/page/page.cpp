#include "page/page.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// `n` cells of one row from `cell` on: the characters of `text`, or blanks
// when it is null. Eight cells at a time where the processor can (the last
// eight taken again from the end), so that the short texts of the status
// lines cost little more than their call.
void fill_cells(uint8_t* __restrict cell, const char* __restrict text, size_t n, uint8_t attribute) {
#if defined(__SSE2__)
    const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
    if (n >= 8) {
        const __m128i blanks = _mm_unpacklo_epi8(_mm_set1_epi8(' '), attributes);
        auto eight = [&](size_t i) {
            __m128i cells =
                text ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i)), attributes)
                     : blanks;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 2 * i), cells);
        };
        size_t i = 0;
        for (; i + 8 <= n; i += 8) eight(i);
        if (i < n) eight(n - 8);
        return;
    }
    if (n >= 4) {
        auto four = [&](size_t i) {
            int32_t chars = 0x20202020;
            if (text) std::memcpy(&chars, text + i, 4);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(cell + 2 * i),
                             _mm_unpacklo_epi8(_mm_cvtsi32_si128(chars), attributes));
        };
        four(0);
        four(n - 4);
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i) {
        cell[2 * i] = text ? static_cast<uint8_t>(text[i]) : ' ';
        cell[2 * i + 1] = attribute;
    }
}

// `n` cells from the cursor on, a row's run at a time: the characters of
// `text`, or blanks when it is null.
void write_cells(PageImage& page, PageCursor& at, const char* text, size_t n, uint8_t attribute) {
    size_t done = 0;
    while (done < n) {
        if (at.col > Screen_cols) next_line(page, at);
        size_t room = static_cast<size_t>(Screen_cols - at.col + 1);
        size_t run = std::min(room, n - done);
        fill_cells(&page[cell_offset(at.row, at.col)], text ? text + done : nullptr, run, attribute);
        at.col += static_cast<int>(run);
        done += run;
    }
}

// Nearly every text fits on the cursor's row: written there without the
// bookkeeping of a text that runs on.
bool fits_on_row(const PageCursor& at, size_t n) {
    return at.col >= 1 && n <= static_cast<size_t>(Screen_cols + 1 - at.col);
}

}  // namespace

void write_text(PageImage& page, PageCursor& at, std::string_view text, uint8_t attribute) {
    size_t n = text.size();
    if (!fits_on_row(at, n)) return write_cells(page, at, text.data(), n, attribute);
    fill_cells(&page[cell_offset(at.row, at.col)], text.data(), n, attribute);
    at.col += static_cast<int>(n);
}

void write_blanks(PageImage& page, PageCursor& at, size_t n, uint8_t attribute) {
    if (!fits_on_row(at, n)) return write_cells(page, at, nullptr, n, attribute);
    fill_cells(&page[cell_offset(at.row, at.col)], nullptr, n, attribute);
    at.col += static_cast<int>(n);
}

void pad_to_zone(PageImage& page, PageCursor& at, uint8_t attribute) {
    if (at.col > Screen_cols) next_line(page, at);
    int next = ((at.col - 1) / Zone_width + 1) * Zone_width + 1;
    write_blanks(page, at, static_cast<size_t>(std::min(next, Screen_cols + 1) - at.col), attribute);
}
