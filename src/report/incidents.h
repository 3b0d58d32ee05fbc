#pragma once
// What happened while nobody watched, told from HOUSE.LOG alone: each alarm
// from the first logged opening or motion to the reset that ended it, and
// what the record itself says went wrong.
#include <string>
#include <vector>

#include "report/house_log.h"

enum class IncidentEnd {
    quiet_delay,  // the controller's own reset, the quiet time after the last activity
    f9,           // a reset sooner than that: the operator's F9
    restart,      // auto test toggled: the controller restarted its loop
    still_on,     // no reset before the end of the record
};

struct Incident {
    const HouseEvent* start = nullptr;       // the first logged opening or motion, or the first stage
    std::string started_by;                  // that line's text, empty when a stage came first
    std::vector<const HouseEvent*> joined;   // other sensors' first lines
    std::vector<const HouseEvent*> stages;   // each siren stage's first line, in order
    long bell_cycles = 0;                    // "Cycle bell." lines: the loops were given up
    bool without_clearance = false;          // the door opened during the clearance sequence
    IncidentEnd end = IncidentEnd::still_on;
    const HouseEvent* end_line = nullptr;    // the reset, or the record's last line while still on
    long seconds = 0;                        // from the start to the end line
};

// A time of the record: days since 01-01-1970 times 86,400 plus the time of day.
long event_moment(const HouseEvent& e);

// The alarms of the log, in file order.
std::vector<Incident> find_incidents(const std::vector<HouseEvent>& events);

// Days between the first and the last line of the log without a line of
// their own (the controller writes one every day at 1:00), as runs of
// consecutive days: first and last day numbers.
std::vector<std::pair<long, long>> silent_days(const std::vector<HouseEvent>& events);

// Lines whose time is earlier than the line before them.
std::vector<const HouseEvent*> clock_steps_back(const std::vector<HouseEvent>& events);
