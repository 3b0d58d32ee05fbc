#pragma once
// The console's number forms.
#include <string>

// Sign position (blank or "-"), digits, one trailing blank: " 72 ", "-5 ".
std::string number_text(double value);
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
