#pragma once
// The console's number forms.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Room enough for any number's console text.
constexpr size_t Number_room = 24;

// Sign position (blank or "-"), digits, one trailing blank: " 72 ", "-5 ".
std::string number_text(double value);
// The same into `out` (Number_room bytes); returns its length.
size_t number_into(char* out, double value);
// The digits alone with a leading "-" when negative, as the comma-separated
// list form writes them: "72", "-5", ".5".
std::string number_digits(double value);
// Base-2 digits, most significant first, without leading zeros ("0" for 0).
std::string bits_text(long value);
// Upper-case hexadecimal without leading zeros.
std::string hex_text(long value);
// A string as the comma-separated list form writes it: in double quotes.
std::string quoted(const std::string& text);
// A print list's comma: `line` padded with blanks to the next 14-column
// zone; a line that ends on a zone boundary moves on to the next one.
std::string zone_padded(const std::string& line);

// The console text of a number shown in one place on the screen, formatted
// again only when the value differs from the last one shown there.
class NumberMemo {
public:
    std::string_view text(double value);

private:
    double value_ = 0;
    bool valid_ = false;
    uint8_t length_ = 0;
    char text_[Number_room];
};
