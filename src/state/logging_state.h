#pragma once
// The event log's shared state.
#include <cstdint>
#include <string>

#include "vocabulary/alarm_record.h"

// The controller's figures the alarm's state is made from, packed: the same
// figures give the same state.
struct AlarmFigures {
    uint64_t alarm = 0;  // door step, level, latch, loops
    uint64_t house = 0;  // sensor byte, sirens on, test modes
    bool operator==(const AlarmFigures&) const = default;
};

// The alarm's record as the controller keeps it.
struct AlarmRecordState {
    // The alarm as last looked at, and the figures it was made from (none
    // yet: `looked` false), so most looks stop there. While simulate I/O
    // runs it is the rehearsal's.
    AlarmStatus now;
    // The house's own alarm: `now` as the board showed it, kept as it last
    // was while simulate I/O leaves the board unread. What the hub is told
    // as the house's alarm.
    AlarmStatus house;
    AlarmFigures figures;
    bool looked = false;
    // As the record last said it: a line is written when `now` differs.
    AlarmStatus recorded;
    // A reset logged whose line is still to come, and its moment.
    ResetCause reset = ResetCause::none;
    std::string reset_time;
    // Lines that could not be written since the last one that was.
    long lost = 0;
};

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
    AlarmRecordState Record;
};
