#pragma once
// What the report tests share: writing a file, an alarm
// night rehearsed by housesim, a week of TEMP.LOG, the page of both, and
// the browser that draws it.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "report/log_time.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace report_test {

// How often `part` stands in `text`, not overlapping.
inline size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

inline void write_bytes(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// An armed evening: unlocked and locked again, the downstairs door opened,
// motion in the living room, the alarm's stages, the automatic reset, the
// night's all-lights-off step; then log lights goes on, so the simulate
// I/O toggles are logged with the random field, and auto test adds the
// ticks field.
inline const char* const Alarm_night =
    "start 03-15-2025 20:00:00\n"
    "run 5\nsensors 0xFE\nrun 10\nsensors 0xFF\nrun 60\n"
    "sensors 0xFD\nrun 20\nsensors 0xED\nrun 30\nsensors 0xFF\nrun 400\n"
    "until 01:00:30\n"
    "key down\nrun 5\nkey right\nrun 5\nkey right\nrun 5\nkey left\nrun 60\n";

// Rehearses the alarm night in the current directory: true when housesim
// ran it.
inline bool rehearse_alarm_night() {
    write_bytes("night.scn", Alarm_night);
    ShellRun r = run_shell(std::string(HOUSESIM_PATH) + " night.scn >transcript.txt");
    std::remove("night.scn");
    std::remove("transcript.txt");
    return r.status == 0;
}

// TEMP.LOG as the controller writes it, a week unless said: the heading of
// a fresh log, then one line an hour at two seconds past from 03-15-2025 on,
// both sets of the four places; outside it drops below zero every night.
inline std::string temp_log_week(int hours = 24 * 7) {
    std::string out = "\"Ref: basement, 1st floor, 2nd floor, outside.\"\r\n";
    for (int hour = 0; hour < hours; ++hour) {
        LogDate date = date_of_day(day_number({3, 15, 2025}) + hour / 24);
        int h = hour % 24;
        int outside = static_cast<int>(std::lround(5 + 12 * std::sin((h - 9) * 3.14159265 / 12)));
        int therm[4] = {55, 68 + (h >= 7 && h < 22), 70, outside};
        int lm335[4] = {54, 67, 71 - (h < 6), outside + 1};
        char line[160];
        std::snprintf(line, sizeof line, "\"%02d:00:02\",\"%s\",\"therm\",%d,%d,%d,%d,\"LM335\",%d,%d,%d,%d\r\n", h,
                      date_text(date).c_str(), therm[0], therm[1], therm[2], therm[3], lm335[0], lm335[1], lm335[2],
                      lm335[3]);
        out += line;
    }
    return out;
}

// A report page of an alarm night and a week of temperatures, or of the same
// night and a year of them, in the current directory as page.html.
inline bool write_page(int temp_hours) {
    if (!rehearse_alarm_night()) return false;
    write_bytes("temp.log", temp_log_week(temp_hours));
    return run_shell(std::string(HOUSEREPORT_PATH) + " . -o page.html").status == 0;
}

// The same night and week a year before a later day logged: page.html of
// the last year and page-2025.html, the year before it, beside it.
inline bool write_year_pages() {
    if (!rehearse_alarm_night()) return false;
    write_bytes("temp.log", temp_log_week());
    std::ofstream("house.log", std::ios::binary | std::ios::app) << "01:00:00  03-20-2026    System OK\r\n";
    return run_shell(std::string(HOUSEREPORT_PATH) + " . -o page.html").status == 0;
}

// The path of the Chromium on PATH, or empty.
inline std::string find_chromium() {
    for (const char* name : {"chromium", "chromium-browser"}) {
        ShellRun r = run_shell(std::string("command -v ") + name);
        if (r.status == 0 && !r.out.empty()) return r.out.substr(0, r.out.find('\n'));
    }
    return "";
}

}  // namespace report_test
