#pragma once
// The lines of a log file as the controller writes them: each ended by
// carriage return and line feed; a Ctrl-Z byte at the very end is the end
// of the file. Read piece by piece, so a file of any size takes the memory
// of one line.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A line that could not be read, and why: line numbers count from 1.
struct LineProblem {
    long line = 0;
    std::string what;
};

// The lines of one file that could not be read: every one counted, the
// first few kept with their reasons.
struct LineProblems {
    static constexpr size_t Kept = 5;
    long count = 0;
    std::vector<LineProblem> first;  // in line order, at most Kept
    // A second problem on the line counted last is the same line.
    void add(long line, std::string what);
    bool empty() const { return count == 0; }
    long last_line = 0;
};

// The longest line kept whole; the rest of a longer line is dropped and
// the line named as a problem.
constexpr size_t Longest_line = 1024;

// Splits the bytes fed to it into lines and calls `take(number, text)` for
// every line, its line end removed. A line whose end is not CR LF is still
// passed on (only its end is wrong) and named in `problems`. Lines are
// numbered from `first` (a reader that starts in the middle of a file
// numbers them as the file does).
class LineReader {
public:
    using Take = std::function<void(long, std::string_view)>;
    LineReader(LineProblems& problems, Take take, long first = 1)
        : problems_(problems), take_(std::move(take)), number_(first - 1) {}
    void feed(std::string_view bytes);
    // The end of the file: the last line if it has no line end.
    void finish();
    // While a line is taken: where it begins and where the next one begins,
    // counted in the bytes fed.
    long long line_start() const { return line_start_; }
    long long line_end() const { return fed_; }

private:
    void line_done(std::string_view text, const char* fault);
    LineProblems& problems_;
    Take take_;
    std::string partial_;
    bool overlong_ = false;
    long number_ = 0;
    long long fed_ = 0, line_start_ = 0;
};

// The text of a line in quotes for a problem report: printable ASCII as it
// is, other bytes as \xNN, cut at 60 characters.
std::string quote_for_problem(std::string_view text);

// A count with thousands separated by commas: 5,000,000.
std::string grouped(long n);
