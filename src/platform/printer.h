#pragma once
// Printer: one text line at a time to the first parallel printer.
#include <string>

class Printer {
public:
    virtual ~Printer() = default;
    // Print `line` (its line end included); false when the printer failed.
    virtual bool print(const std::string& line) = 0;
};
