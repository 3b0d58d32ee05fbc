#pragma once
// The lines of a log file as the controller writes them: each ended by
// carriage return and line feed; a Ctrl-Z byte at the very end is the end
// of the file.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A line that could not be read, and why: line numbers count from 1.
struct LineProblem {
    int line = 0;
    std::string what;
};

// Calls `take(number, text)` for every line, its line end removed, and
// records in `problems` the lines whose end is not CR LF (they are still
// passed on: only their end is wrong).
void for_each_line(std::string_view bytes, std::vector<LineProblem>& problems,
                   const std::function<void(int, std::string_view)>& take);

// The text of a line in quotes for a problem report: printable ASCII as it
// is, other bytes as \xNN, cut at 60 characters.
std::string quote_for_problem(std::string_view text);
