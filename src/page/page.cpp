#include "page/page.h"

#include "page/attribute.h"
#include "page/cp437.h"

void blank_page(PageImage& page) {
    for (int i = 0; i < Page_bytes; i += 2) {
        page[i] = ' ';
        page[i + 1] = attribute_of(Colour::grey);
    }
}

std::string row_text(const PageImage& page, int row) {
    std::string out;
    for (int col = 1; col <= Screen_cols; ++col) out += cp437_to_utf8(page[cell_offset(row, col)]);
    return out;
}
