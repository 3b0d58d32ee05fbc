/*
 * Writes local date and time fields as text with their UTC offset, and reads such text, or a
 * separate time and date pair, back into fields. Both parsers check lengths before picking digits
 * out by position, then range-check the results. They fill the caller's fields before that check,
 * so these may hold unusable values after a false return.
 */
#include "vocabulary/timestamp.h"

#include <cstdio>

namespace {

// `count` digits of `text` from `at`, or -1.
int digits(std::string_view text, size_t at, size_t count) {
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        // The -1 lies below every range the parsers accept, so their range checks also catch a
        // character that is no digit.
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string timestamp_text(const LocalTime& r, std::time_t now) {
    std::tm fields{};
    fields.tm_year = r.year - 1900;
    fields.tm_mon = r.month - 1;
    fields.tm_mday = r.day;
    fields.tm_hour = r.hour;
    fields.tm_min = r.minute;
    fields.tm_sec = r.second;
    // Reading the fields as if they were UTC lets an offset be tried by plain subtraction:
    // 20:02:03 at 3600 seconds gives 19:02:03 UTC, and the offset holds if localtime_r turns that
    // back into 20:02:03.
    const std::time_t as_utc = timegm(&fields);
    // The offset that makes the fields a local time: the one in force now
    // if it does (an event is written as it happens, so this settles the
    // repeated hour), else the zone's own reading of them.
    auto reads_as_fields = [&](long offset) {
        std::time_t t = as_utc - offset;
        std::tm local{};
        return localtime_r(&t, &local) && local.tm_gmtoff == offset && local.tm_year == fields.tm_year &&
               local.tm_mon == fields.tm_mon && local.tm_mday == fields.tm_mday && local.tm_hour == fields.tm_hour &&
               local.tm_min == fields.tm_min && local.tm_sec == fields.tm_sec;
    };
    std::tm local{};
    localtime_r(&now, &local);
    long offset = local.tm_gmtoff;
    if (!reads_as_fields(offset)) {
        std::tm guess = fields;
        // With -1 mktime settles daylight saving itself; it gets a copy because it may rewrite the
        // fields.
        guess.tm_isdst = -1;
        std::time_t t = std::mktime(&guess);
        offset = t != -1 && localtime_r(&t, &local) ? local.tm_gmtoff : 0;
    }
    // Sign and size are split so the remainder stays positive: -12600 seconds gives 210 minutes,
    // printed as -03:30.
    long minutes = (offset < 0 ? -offset : offset) / 60;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", r.year, r.month, r.day, r.hour,
                  r.minute, r.second, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

bool parse_timestamp(std::string_view text, LocalTime& t, int& offset_minutes) {
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || (text[19] != '+' && text[19] != '-') || text[22] != ':')
        return false;
    t.year = digits(text, 0, 4);
    t.month = digits(text, 5, 2);
    t.day = digits(text, 8, 2);
    t.hour = digits(text, 11, 2);
    t.minute = digits(text, 14, 2);
    t.second = digits(text, 17, 2);
    int oh = digits(text, 20, 2), om = digits(text, 23, 2);
    if (t.year < 1900 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 ||
        t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 || oh < 0 || oh > 23 || om < 0 || om > 59)
        return false;
    // The sign covers hours and minutes alike: -03:30 gives -210.
    offset_minutes = (oh * 60 + om) * (text[19] == '-' ? -1 : 1);
    return true;
}

bool parse_log_moment(std::string_view time, std::string_view date, LocalTime& t) {
    if (time.size() != 8 || date.size() != 10) return false;
    t.hour = digits(time, 0, 2);
    t.minute = digits(time, 3, 2);
    t.second = digits(time, 6, 2);
    // The month comes first: 01-15-2025 is month 1, day 15.
    t.month = digits(date, 0, 2);
    t.day = digits(date, 3, 2);
    t.year = digits(date, 6, 4);
    return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60 &&
           t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.year >= 1900;
}
