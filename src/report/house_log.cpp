/*
 * Turns the bytes of a log into events and problems. A LineReader cuts the bytes into lines, and
 * each line is parsed from left to right with one moving position. The bracketed fields may be
 * absent, so the date is looked for wherever the position stands after them. The first mismatch
 * ends the parse with a reason, and the line becomes a problem instead of an event.
 */
#include "report/house_log.h"

namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// A number as the console prints it: a sign position (blank or "-"), the
// digits with an optional point and exponent ("12", ".5", "1.234568E+07"),
// one trailing blank. On success `at` is past the trailing blank.
bool console_number(std::string_view line, size_t& at, std::string& text) {
    size_t start = at;
    if (at >= line.size() || (line[at] != ' ' && line[at] != '-')) return false;
    ++at;
    size_t digits = 0;
    while (at < line.size() && is_digit(line[at])) ++at, ++digits;
    if (at < line.size() && line[at] == '.') {
        ++at;
        while (at < line.size() && is_digit(line[at])) ++at, ++digits;
    }
    // The digits on both sides of the point count together, so ".5" passes and a lone "." does
    // not.
    if (digits == 0) return false;
    if (at < line.size() && line[at] == 'E') {
        // The exponent is a sign and exactly two digits; a third digit would fail the trailing
        // blank check below.
        if (at + 3 >= line.size() || (line[at + 1] != '+' && line[at + 1] != '-') || !is_digit(line[at + 2]) ||
            !is_digit(line[at + 3]))
            return false;
        at += 4;
    }
    if (at >= line.size() || line[at] != ' ') return false;
    text = std::string(line.substr(start, at - start));
    if (text[0] == ' ') text.erase(0, 1);
    ++at;
    return true;
}

bool is_whole(const std::string& number) {
    if (number.empty()) return false;
    size_t first = number[0] == '-' ? 1 : 0;
    if (first == number.size()) return false;
    for (size_t i = first; i < number.size(); ++i)
        if (!is_digit(number[i])) return false;
    // At most five digits, the sign not counted: "-12345" passes, "123456" and "1.5" do not.
    return number.size() - first <= 5;
}

// A bracketed field: open, a console number, close and `blanks` blanks.
bool bracketed(std::string_view line, size_t& at, char close, int blanks, std::string& number) {
    // Works on a copy, so `at` moves only when the whole field matches. With "( 12 )  " at 10, the
    // number takes 11 to 14, the close is at 15 and `at` becomes 18.
    size_t pos = at + 1;
    if (!console_number(line, pos, number)) return false;
    if (pos >= line.size() || line[pos] != close) return false;
    ++pos;
    if (line.substr(pos, blanks) != std::string(blanks, ' ')) return false;
    at = pos + blanks;
    return true;
}

}  // namespace

bool parse_house_line(std::string_view line, HouseEvent& event, std::string& what) {
    if (line.empty()) {
        what = "empty line";
        return false;
    }
    if (line.size() < 8 || !parse_time_text(line.substr(0, 8), event.seconds)) {
        what = "no time hh:mm:ss at the start: " + quote_for_problem(line.substr(0, 8));
        return false;
    }
    if (line.substr(8, 2) != "  ") {
        what = "the time is not followed by two blanks";
        return false;
    }
    size_t at = 10;
    event.ticks.clear();
    event.random.clear();
    if (at < line.size() && line[at] == '(') {
        if (!bracketed(line, at, ')', 2, event.ticks)) {
            what = "bad ticks field: " + quote_for_problem(line.substr(10, 20));
            return false;
        }
        // Ticks need the random field after them, but the random field may stand alone.
        if (at >= line.size() || line[at] != '[') {
            what = "a ticks field without the random field after it";
            return false;
        }
    }
    if (at < line.size() && line[at] == '[') {
        size_t start = at;
        if (!bracketed(line, at, ']', 3, event.random)) {
            what = "bad random field: " + quote_for_problem(line.substr(start, 20));
            return false;
        }
        if (!is_whole(event.random)) {
            what = "the random field is not a whole number: " + event.random;
            return false;
        }
    }
    // The length is checked first, so the later substr calls at `at` cannot start past the end and
    // throw.
    if (line.size() < at + 10 || !parse_date_text(line.substr(at, 10), event.date)) {
        what = "no date mm-dd-yyyy where it belongs: " + quote_for_problem(line.substr(at, 10));
        return false;
    }
    at += 10;
    if (line.substr(at, 4) != "    ") {
        what = "the date is not followed by four blanks";
        return false;
    }
    at += 4;
    for (size_t i = at; i < line.size(); ++i) {
        // Unsigned, so bytes from 0x80 up pass as text; as a signed char they would be negative
        // and count as control bytes.
        unsigned char byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x20 || byte == 0x7F) {
            what = "control byte in the text at column " + std::to_string(i + 1) + ": " +
                   quote_for_problem(line.substr(at));
            return false;
        }
    }
    event.text = std::string(line.substr(at));
    return true;
}

void take_house_line(HouseLog& log, long number, std::string_view line) {
    // A fresh event for each line: a failed parse may leave some fields filled, and these are
    // dropped with it.
    HouseEvent event;
    std::string what;
    if (parse_house_line(line, event, what)) {
        event.line = number;
        log.events.push_back(std::move(event));
    } else {
        log.problems.add(number, std::move(what));
    }
}

HouseLog read_house_log(std::string_view bytes) {
    HouseLog log;
    // The reader's own problems and the parser's go to the same list, where a line with both
    // counts once.
    LineReader reader(log.problems, [&](long number, std::string_view line) { take_house_line(log, number, line); });
    reader.feed(bytes);
    // Without this a last line that has no line feed would be lost.
    reader.finish();
    return log;
}
