#pragma once
// The schedule's events 1..19: what each switches, and the season table row
// of its base time; for the timetable that loads their times and the step
// that fires them.
#include "schedule/schedule.h"
#include "state/schedule_state.h"

namespace schedule_events {

enum Kind { On, Off, All_off };

struct Event {
    int row;     // season table row of the base time, 0 when derived
    int output;  // light or fan
    Kind kind;
    bool randomized;
};

// Events 1..19 in the order the schedule step tests them.
const Event Events[Schedule_event_count + 1] = {
    {0, 0, On, false},
    {9, Living_light, On, true},      // 1 living room on, first
    {11, Living_light, On, true},     // 2 living room on, second
    {1, Kitchen_light, On, true},     // 3 kitchen on, first
    {3, Kitchen_light, On, true},     // 4 kitchen on, second
    {5, Backroom_light, On, true},    // 5 back room on, first
    {7, Backroom_light, On, true},    // 6 back room on, second
    {0, Bedroom_light, On, false},    // 7 bed room on
    {10, Living_light, Off, true},    // 8 living room off, first
    {0, Living_light, Off, false},    // 9 living room off, second
    {2, Kitchen_light, Off, true},    // 10 kitchen off, first
    {4, Kitchen_light, Off, true},    // 11 kitchen off, second
    {6, Backroom_light, Off, true},   // 12 back room off, first
    {8, Backroom_light, Off, false},  // 13 back room off, second
    {0, Bedroom_light, Off, false},   // 14 bed room off
    {14, Living_fan, On, false},      // 15 living-room fan on
    {16, Attic_fan, On, false},       // 16 attic fan on
    {15, Living_fan, Off, false},     // 17 living-room fan off
    {17, Attic_fan, Off, false},      // 18 attic fan off
    {12, 0, All_off, false},          // 19 all lights off
};

}  // namespace schedule_events
