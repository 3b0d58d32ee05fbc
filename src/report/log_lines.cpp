#include "report/log_lines.h"

#include <cstdio>

void for_each_line(std::string_view bytes, std::vector<LineProblem>& problems,
                   const std::function<void(int, std::string_view)>& take) {
    if (!bytes.empty() && bytes.back() == '\x1A') bytes.remove_suffix(1);
    int number = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        ++number;
        size_t end = bytes.find('\n', at);
        std::string_view line;
        if (end == std::string_view::npos) {
            line = bytes.substr(at);
            at = bytes.size();
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            problems.push_back({number, "no line end: the line is cut short"});
        } else {
            line = bytes.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            else problems.push_back({number, "line feed without a carriage return before it"});
        }
        take(number, line);
    }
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
