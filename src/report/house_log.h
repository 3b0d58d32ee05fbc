#pragma once
// HOUSE.LOG: one event a line, "hh:mm:ss  mm-dd-yyyy    text", with the
// ticks field "( n )  " and the random field "[ n ]   " after the time while
// log lights (and auto test) are on.
#include <string>
#include <string_view>
#include <vector>

#include "report/log_lines.h"
#include "report/log_time.h"

struct HouseEvent {
    long line = 0;
    int seconds = 0;  // time of day
    LogDate date;
    std::string ticks;   // the ticks field's number as written, empty when absent
    std::string random;  // the random field's number as written, empty when absent
    std::string text;    // the event text, code page 437 bytes as logged
};

struct HouseLog {
    std::vector<HouseEvent> events;  // in file order
    LineProblems problems;
};

// One line of the file, as a LineReader passes it on.
void take_house_line(HouseLog& log, long number, std::string_view line);
// A whole file in memory.
HouseLog read_house_log(std::string_view bytes);

// One line without its line end: true with `event` filled, or false with
// `what` saying what is wrong.
bool parse_house_line(std::string_view line, HouseEvent& event, std::string& what);
