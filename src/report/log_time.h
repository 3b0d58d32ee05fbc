#pragma once
// The time and date texts of the logs: hh:mm:ss on the 24-hour clock and
// mm-dd-yyyy, both zero-padded.
#include <string>
#include <string_view>

struct LogDate {
    int month = 0, day = 0, year = 0;
    friend bool operator==(const LogDate&, const LogDate&) = default;
};

// True for exactly eight characters hh:mm:ss naming a time of day.
bool parse_time_text(std::string_view text, int& seconds);
// True for exactly ten characters mm-dd-yyyy naming a date that exists.
bool parse_date_text(std::string_view text, LogDate& date);
// True for exactly ten characters yyyy-mm-dd naming a date that exists.
bool parse_iso_date_text(std::string_view text, LogDate& date);

// Days since 01-01-1970, for ordering and spacing dates.
long day_number(const LogDate& date);
// The date of a day number.
LogDate date_of_day(long days);
// Day of the week, 0 Sunday.
int weekday(const LogDate& date);
// "Sunday" ... "Saturday".
const char* weekday_name(const LogDate& date);

std::string date_text(const LogDate& date);
std::string time_text(int seconds);
