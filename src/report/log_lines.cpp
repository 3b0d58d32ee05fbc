/*
 * Cuts bytes that arrive in pieces of any size into numbered lines and keeps count of the bad
 * ones. A line split between pieces is gathered in a buffer of bounded size until its line feed or
 * the end of the input comes. The helpers at the end format text and counts.
 */
#include "report/log_lines.h"

#include <cstdio>

void LineProblems::add(long line, std::string what) {
    // Comparing with the last line alone is enough while problems come in line order.
    if (count > 0 && last_line == line) return;
    ++count;
    last_line = line;
    if (first.size() < Kept) first.push_back({line, std::move(what)});
}

void LineReader::line_done(std::string_view text, const char* fault) {
    ++number_;
    // The line is taken before its end is faulted, so a problem the taker adds for this line is
    // the one kept.
    take_(number_, text);
    if (overlong_)
        problems_.add(number_, "longer than " + std::to_string(Longest_line) + " bytes: the rest is left out");
    if (fault) problems_.add(number_, fault);
    overlong_ = false;
}

void LineReader::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string_view piece = bytes.substr(0, end);
        if (partial_.size() + piece.size() > Longest_line) {
            // The buffer never exceeds the limit, so this cannot wrap: with 1000 bytes held, 24
            // more are kept.
            piece = piece.substr(0, Longest_line - partial_.size());
            overlong_ = true;
        }
        if (end == std::string_view::npos) {
            partial_.append(piece);
            fed_ += static_cast<long long>(bytes.size());
            return;
        }
        bytes.remove_prefix(end + 1);
        // Dropped bytes count too, and the count moves before the line is taken, so line_end()
        // already names the next line's start.
        fed_ += static_cast<long long>(end + 1);
        std::string_view line = piece;
        if (!partial_.empty()) line = partial_.append(piece);
        // A cut line's end is not its own: only a whole line is checked for CR.
        bool cr = !line.empty() && line.back() == '\r' && !overlong_;
        if (cr) line.remove_suffix(1);
        line_done(line, cr || overlong_ ? nullptr : "line feed without a carriage return before it");
        // Only now, since `line` may be a view into this buffer.
        partial_.clear();
        line_start_ = fed_;
    }
}

void LineReader::finish() {
    // A cut line's last kept byte is not the file's last, so it stays.
    if (!partial_.empty() && partial_.back() == '\x1A' && !overlong_) partial_.pop_back();
    if (partial_.empty() && !overlong_) return;
    std::string_view line = partial_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line_done(line, "no line end: the line is cut short");
    partial_.clear();
}

std::string quote_for_problem(std::string_view text) {
    std::string out = "\"";
    size_t shown = 0;
    for (char ch : text) {
        if (++shown > 60) {
            out += "...";
            break;
        }
        unsigned char byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte < 0x7F && ch != '"' && ch != '\\') {
            out += ch;
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            out += code;
        }
    }
    return out + "\"";
}

std::string grouped(long n) {
    std::string digits = std::to_string(n < 0 ? -n : n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits remains: 1234567 gets one before the 2 and
        // the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}
