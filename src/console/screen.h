#pragma once
// The console's screen primitives: they write the page being written, like
// a BASIC console; the platform console only shows the page on view.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/regions.h"
#include "page/attribute.h"
#include "page/cp437.h"
#include "page/page.h"

struct Controller;
struct Screen;

void clear_screen(Controller& c);
void set_colour(Controller& c, int colour);
void locate(Controller& c, int row, int col);
void locate(Controller& c, const Region& at);
void print_text(Controller& c, std::string_view text);
void print_number(Controller& c, double value);
void print_blanks(Controller& c, int n);
void print_zone(Controller& c);  // pad to the next 14-column print zone
void new_line(Controller& c);
// Colour, place and text in one call: the common shape of a screen element.
void put(Controller& c, int row, int col, int colour, std::string_view text);
// At a region, in its colour or in `colour` (its other one).
void put(Controller& c, const Region& at, std::string_view text);
void put(Controller& c, const Region& at, int colour, std::string_view text);
// The region's `width` cells blanked in the current colour, from its start.
void blank(Controller& c, const Region& at);
// The same, the cursor then back at its start for the text.
void clear_field(Controller& c, const Region& at);

// An element whose colour, place and text never change, written once into
// its cells (character and attribute); `put` then copies them onto the page,
// leaving the colour and the cursor as writing the text would. At most one
// row long.
struct FixedText {
    std::array<uint8_t, Screen_cols * 2> cells{};
    uint16_t offset = 0, bytes = 0;  // where on the page, how many bytes
    PageCursor end;                  // the cursor just past the text
    int colour = Colour::grey;
};
FixedText fixed_text(int row, int col, int colour, std::string_view text);
// A field with a text that never changes: `width` cells from (row, col)
// blanked, `text` written over them from the start (a text wider than its
// field whole), the cursor left just past the text.
FixedText fixed_field(int row, int col, int width, int colour, std::string_view text);
// At a region, in `colour` (its own or its other one).
FixedText fixed_text(const Region& at, int colour, std::string_view text);
FixedText fixed_field(const Region& at, int colour, std::string_view text);
void put(Controller& c, const FixedText& text);
// Each in turn, as many puts would.
void put(Controller& c, std::span<const FixedText> texts);

// A field (see fixed_field) whose text is made from a few values: its cells
// built again only when the values differ from the last ones. Made from the
// values alone, so every controller may share one.
template <typename Values> class FieldCells {
public:
    FieldCells(int row, int col, int width, int colour) : row_(row), col_(col), width_(width), colour_(colour) {}
    explicit FieldCells(const Region& at) : FieldCells(at.row, at.col, at.width, at.colour) {}
    // `make_text()` gives the text of `values`; called only when they change.
    template <typename MakeText> const FixedText& of(const Values& values, MakeText make_text) {
        if (!built_ || !(values == values_)) {
            cells_ = fixed_field(row_, col_, width_, colour_, make_text());
            values_ = values;
            built_ = true;
        }
        return cells_;
    }

private:
    int row_, col_, width_, colour_;
    bool built_ = false;
    Values values_{};
    FixedText cells_;
};

// The character and attribute of one cell (1-based) of a page.
uint8_t cell_char(const Screen& s, int page, int row, int col);
uint8_t cell_attr(const Screen& s, int page, int row, int col);
// One row of a page as UTF-8 text (code page 437 translated).
std::string row_text(const Screen& s, int page, int row);
// Show the page on view on the platform console.
void present_screen(Controller& c);
// Text page `page` becomes the page written and the page on view.
void show_page(Controller& c, int page);
