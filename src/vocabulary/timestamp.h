#pragma once
// A moment as other programs read it: local time with its UTC offset,
// 2026-12-26T20:02:03+01:00.
#include <ctime>
#include <string>
#include <string_view>

struct LocalTime {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// In the hour that the autumn clock change repeats, the offset in force at
// `now` is taken: what is written has just happened.
std::string timestamp_text(const LocalTime& t, std::time_t now = std::time(nullptr));
// The fields and the offset (minutes east of UTC) of such a text; false
// when it is none.
bool parse_timestamp(std::string_view text, LocalTime& t, int& offset_minutes);
// The controller's own time (hh:mm:ss) and date (mm-dd-yyyy) texts as
// fields; false when they are not such texts.
bool parse_log_moment(std::string_view time, std::string_view date, LocalTime& t);
