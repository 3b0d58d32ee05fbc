#pragma once
// The event log's shared state.
#include <cstdint>
#include <string>

struct LogState {
    std::string Event_text;
    int16_t Printer_flag = 0;
    int16_t View_log_flag = 0;
    // 1 while the snapshots on the disk hold an alarm (one was saved while
    // an alarm level was in force since they were last deleted) or may
    // (they were left from before the start): the lock keeps a copy of them
    // in the archive, in a folder named Archive_name (the moment the first
    // snapshot of an alarm among them was saved; empty: the moment of the
    // lock).
    int16_t Archive_flag = 1;
    std::string Archive_name;
};
