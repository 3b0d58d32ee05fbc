#pragma once
// TEMP.LOG: one comma-separated line per group of four readings,
// "hh:mm:ss","mm-dd-yyyy","therm",b,1,2,o,"LM335",b,1,2,o, whole degrees F
// in the order basement, 1st floor, 2nd floor, outside; and the heading line
// "Ref: basement, 1st floor, 2nd floor, outside." that a fresh log starts with.
#include <array>
#include <string_view>
#include <vector>

#include "report/log_lines.h"
#include "report/log_time.h"

constexpr int Temp_places = 4;
extern const char* const Temp_place_names[Temp_places];

struct TempRecord {
    long line = 0;
    int seconds = 0;
    LogDate date;
    std::array<int, Temp_places> therm{};  // game-port thermistors
    std::array<int, Temp_places> lm335{};  // A/D card
};

struct TempLog {
    std::vector<TempRecord> records;  // in file order
    LineProblems problems;
};

// One line of the file, as a LineReader passes it on.
void take_temp_line(TempLog& log, long number, std::string_view line);
// A whole file in memory.
TempLog read_temp_log(std::string_view bytes);
