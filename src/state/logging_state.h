#pragma once
// The event log's shared state.
#include <cstdint>
#include <string>

struct LogState {
    std::string Event_text;
    int16_t Printer_flag = 0;
    int16_t View_log_flag = 0;
};
