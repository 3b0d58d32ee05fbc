// What a status screen shows, in one line: the alarm level, the outputs
// switched on and the sensors active. Read from the image at the places the
// status page's map gives: the map is a header of data alone, so nothing of
// the controller is linked.
#include "console/regions.h"
#include "report/report.h"

namespace {

// The cells from (row, col) to the end of the row that share the first
// one's attribute, blanks at the end left off.
std::string run_text(const PageImage& page, int row, int col) {
    std::string text;
    uint8_t attribute = page[cell_offset(row, col) + 1];
    for (; col <= Screen_cols && page[cell_offset(row, col) + 1] == attribute; ++col)
        text += static_cast<char>(page[cell_offset(row, col)]);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The output's name as its test line gives it: "bell" of "F6 = Test bell".
std::string_view output_name(int n) {
    const Region at = line_of(Regions::output_lines, n);
    for (const Label& label : Regions::Labels) {
        if (label.at.row != at.row || label.at.col != at.col) continue;
        size_t name = label.text.find("Test ");
        return name == std::string_view::npos ? label.text : label.text.substr(name + 5);
    }
    return {};
}

// The number the alarm level's line ends in, or empty.
std::string alarm_level(const PageImage& page) {
    std::string line = run_text(page, Regions::alarm_level.row, Regions::alarm_level.col);
    std::string last = line.substr(line.find_last_of(' ') + 1);
    if (last.empty() || last.find_first_not_of("0123456789") != std::string::npos) return "";
    return last;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

}  // namespace

std::string screen_summary(const PageImage& page) {
    std::vector<std::string> on, active;
    for (int n = 0; n < 8; ++n)
        if (page[cell_offset(line_of(Regions::output_lines, n).row, Regions::commanded_mark.col)] == '*')
            on.emplace_back(output_name(n));
    for (int bit = 0; bit < 8; ++bit) {
        const Region line = line_of(Regions::sensor_lines, bit);
        if (foreground_of(page[cell_offset(line.row, line.col) + 1]) == line.other_colour)
            active.push_back(run_text(page, line.row, line.col));
    }
    std::string level = alarm_level(page);
    std::string line = (level.empty() ? std::string("No alarm level shown") : "Alarm level " + level) + "; " +
                       (on.empty() ? "nothing switched on" : "switched on: " + joined(on)) + "; " +
                       (active.empty() ? "no sensor active" : "sensors active: " + joined(active));
    if (line.back() != '.') line += '.';
    std::string out;
    append_escaped(out, line);
    return out;
}
