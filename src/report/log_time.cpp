#include "report/log_time.h"

#include <cstdio>

namespace {

// Does no bounds check: callers test the length first.
bool two_digits(std::string_view text, size_t at, int& value) {
    char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    value = (a - '0') * 10 + (b - '0');
    return true;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int days_in_month(int month, int year) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

}  // namespace

bool parse_time_text(std::string_view text, int& seconds) {
    int h, m, s;
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    if (!two_digits(text, 0, h) || !two_digits(text, 3, m) || !two_digits(text, 6, s)) return false;
    if (h > 23 || m > 59 || s > 59) return false;
    seconds = h * 3600 + m * 60 + s;
    return true;
}

bool parse_date_text(std::string_view text, LogDate& date) {
    int month, day, century, year;
    if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
    if (!two_digits(text, 0, month) || !two_digits(text, 3, day) || !two_digits(text, 6, century) ||
        !two_digits(text, 8, year))
        return false;
    year += century * 100;
    // The month is tested before days_in_month uses it.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(month, year)) return false;
    date = {month, day, year};
    return true;
}

bool parse_iso_date_text(std::string_view text, LogDate& date) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    std::string as_logged =
        std::string(text.substr(5, 2)) + "-" + std::string(text.substr(8, 2)) + "-" + std::string(text.substr(0, 4));
    return parse_date_text(as_logged, date);
}

// Starting the year in March puts the leap day last. For 01-01-1970, y is 1969, era 4, yoe 369 and
// doy 306, so doe is 135080 and the result 0.
long day_number(const LogDate& date) {
    // Days from the civil calendar, counted in 400-year eras from March 1st.
    long y = date.year - (date.month <= 2 ? 1 : 0);
    // Subtracting 399 rounds negative years down: -1 falls in era -1, not 0.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long mp = (date.month + 9) % 12;
    // The fraction gives the days before the month, counted from March: 0, 31, 61 and so on.
    long doy = (153 * mp + 2) / 5 + date.day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LogDate date_of_day(long days) {
    long z = days + 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    // Takes the leap days out before dividing by 365; the last term keeps the era's final day,
    // 146096, in year 399.
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March year before, so they get one year more.
    return {month, day, static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0))};
}

int weekday(const LogDate& date) {
    long n = day_number(date);
    // Day 0 was a Thursday, hence the 4. The second branch keeps earlier days in range: -5 gives
    // 6, Saturday.
    return static_cast<int>(n >= -4 ? (n + 4) % 7 : (n + 5) % 7 + 6);
}

const char* weekday_name(const LogDate& date) {
    static const char* const names[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return names[weekday(date)];
}

std::string date_text(const LogDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month % 100, date.day % 100, date.year % 10000);
    return text;
}

std::string time_text(int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
    return text;
}
