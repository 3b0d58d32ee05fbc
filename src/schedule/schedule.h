#pragma once
// Lighting and fan schedule: the daily timetable, its random adjustment,
// the daily all-lights-off step, the switching operations and the auto
// test's periods and marks.

struct Controller;

// A light is the board output of the same number (board.h).
enum Light : int { Living_light = 0, Kitchen_light = 1, Backroom_light = 2, Bedroom_light = 3 };
enum Fan : int { Living_fan = 4, Attic_fan = 5 };

// The season of the date (season.cpp).
void determine_season(Controller& c);
// The 1:00 season check: Season_changed once the date's season is no longer
// the one in use.
void check_season(Controller& c);

void load_schedule(Controller& c);
void load_test_schedule(Controller& c);
void randomize_schedule(Controller& c);
void rearm_schedule(Controller& c);
// The all-lights-off event may fire again (the re-arm after 1:00, a new
// test period).
void rearm_all_off(Controller& c);
// F9: no switchings counted today.
void clear_control_events(Controller& c);
void schedule_step(Controller& c);
void all_lights_off(Controller& c);

void light_on(Controller& c, int light);
void light_off(Controller& c, int light);
void fan_on(Controller& c, int fan);
void fan_off(Controller& c, int fan);
// Both fans on (F4's test) whatever the season and the temperature
// upstairs; they still need the X-10 interface.
void force_fans_on(Controller& c);
// F9's fans: `fan_off` for both, and out of their season for a fan that is
// on (F4 switched it on).
void clear_fans(Controller& c);
// The fan note at row 2 goes, whichever fan it names.
void clear_fan_note(Controller& c);

// Auto test (auto_test.cpp).
// The test clock step of every control cycle: the seconds of the test
// period so far, a new period once they pass 160, and their display.
void test_clock_step(Controller& c);
void next_test_period(Controller& c);

// The test marks (test_marks.cpp).
// Test_start = the clock now: the test schedule is loaded for a period
// that begins here.
void mark_test_start(Controller& c);
void clear_test_marks(Controller& c);
// A tone of one clock tick: the toggles' 1000 Hz, a new period's 2000 Hz.
void tick_beep(Controller& c, int hz);
