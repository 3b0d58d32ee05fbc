// TEMP.INI: the thermistor calibration, twenty numbers read as numeric list
// input.
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "temperature/temperature.h"

namespace {

bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }
bool is_line_end(char ch) { return ch == '\r' || ch == '\n'; }
bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
constexpr char End_of_file = 26;

// The value of one item: a sign, digits with an optional point, and an
// optional exponent (E or D). An empty item (two commas in a row) is 0.
// False for anything else, and for a value no single-precision field holds.
bool item_value(const std::string& item, double& value) {
    if (item.empty()) {
        value = 0;
        return true;
    }
    size_t i = 0, n = item.size();
    if (item[i] == '+' || item[i] == '-') ++i;
    size_t digits = 0;
    while (i < n && is_digit(item[i])) ++i, ++digits;
    if (i < n && item[i] == '.') {
        ++i;
        while (i < n && is_digit(item[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    std::string text = item.substr(0, i);
    if (i < n && (item[i] == 'E' || item[i] == 'e' || item[i] == 'D' || item[i] == 'd')) {
        text += 'e';
        ++i;
        if (i < n && (item[i] == '+' || item[i] == '-')) text += item[i++];
        size_t from = i;
        while (i < n && is_digit(item[i])) text += item[i++];
        if (i == from) return false;
    }
    if (i != n) return false;
    // Only digits, a point, a sign and an exponent reach strtod, so the
    // locale's decimal point and its spelled-out infinities never apply.
    value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

// Items of the text one after another: blanks and line ends before an
// item are skipped, an item ends at a comma, a blank or a line end, and one
// comma after it (blanks around it allowed) belongs to it.
class Items {
public:
    explicit Items(const std::string& text) : text_(text) {}
    bool next(std::string& item) {
        while (at_ < text_.size() && (is_blank(text_[at_]) || is_line_end(text_[at_]))) ++at_;
        if (at_ >= text_.size() || text_[at_] == End_of_file) return false;
        size_t from = at_;
        while (at_ < text_.size() && text_[at_] != ',' && !is_blank(text_[at_]) && !is_line_end(text_[at_]) &&
               text_[at_] != End_of_file)
            ++at_;
        item = text_.substr(from, at_ - from);
        while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
        if (at_ < text_.size() && text_[at_] == ',') ++at_;
        return true;
    }

private:
    const std::string& text_;
    size_t at_ = 0;
};

}  // namespace

int read_temp_ini(const std::string& text, std::array<ThermCalibration, 5>& calibration) {
    Items items(text);
    std::string item;
    for (int field = 0; field < 20; ++field) {
        double value;
        if (!items.next(item) || !item_value(item, value)) return field;
        ThermCalibration& k = calibration[static_cast<size_t>(field / 5 + 1)];
        switch (field % 5) {
            case 0: {
                double whole = std::nearbyint(value);  // halves to even
                if (whole < INT16_MIN || whole > INT16_MAX) return field;
                k.Res_offset = static_cast<int16_t>(whole);
                break;
            }
            case 1: k.Res_per_count = static_cast<float>(value); break;
            case 2: k.SH_a = static_cast<float>(value); break;
            case 3: k.SH_b = static_cast<float>(value); break;
            case 4: k.SH_c = static_cast<float>(value); break;
        }
    }
    return 20;
}
