#pragma once
// Controller core: identification, season and timetable constants, the loop's
// own state, start-up, the control loop and the clock arithmetic.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct Controller;

struct CoreState {
    std::string Program_revision;
    std::string Program_date;

    std::string Season;
    std::string Season_in_use;
    // Rows 1..18 of the loaded season's table (index 0 unused).
    std::array<float, 19> Season_table{};
    // Rows 1..12 of the timing constants: normal operation and auto test.
    std::array<float, 13> Schedule_constants{};
    std::array<float, 13> Auto_test_constants{};
    // Auto-test offsets of table rows 1..17 (row 13: the test random range).
    std::array<int16_t, 19> Test_schedule_constants{};

    std::string Bell_tune, Horn1_tune, Horn2_tune, Aux_tune;

    int16_t Restart_flag = 0;
    float Now_seconds = 0;
    float Snapshot_events = 0;

    // Set by the daily step when the season changed; the loop re-runs
    // start-up from its season re-entry point.
    bool Season_changed = false;
};

// Season names, in table column order.
extern const char* const Season_names[4];

// --- start-up (startup.cpp)
// Runs the whole program: start-up, then the control loop until F10.
// Returns the exit status: 0 after F10, 2 when COM1 could not be opened
// (with `error` set to the reason).
int start_up(Controller& c, std::string& error);
void determine_season(Controller& c);
// The 1:00 season check: Season_changed once the date's season is no longer
// the one in use.
void check_season(Controller& c);
// Steps 6 to 14 of start-up: tables, constants, tunes, keys, first
// temperatures, screen, X-10 probe. Run at start and after a season change.
void season_entry(Controller& c);

// --- control loop (loop.cpp)
// How a control cycle ends: on to the next one, back to restart_point,
// back into start-up for a new season, or the end of the program.
enum class LoopExit { Continue, Restart, Season, Ended };
void restart_point(Controller& c);
// Restart_flag: the loop goes back to restart_point at its restart check.
void request_restart(Controller& c);
LoopExit control_cycle(Controller& c);  // one pass
// restart_point and then cycles, for ever; returns when the season changed
// (to re-enter start-up) or the program ended.
LoopExit run_loop(Controller& c);

// --- clock arithmetic and time texts (timecalc.cpp)
float to_seconds(float t);
float to_test_seconds(float s);
// INT: the greatest integer not above x.
int basic_int(double x);
// Nearest integer, halves to the even neighbour.
long round_even(double x);
float clock_seconds(Controller& c);      // time of day, tick resolution
std::string time_text(Controller& c);    // hh:mm:ss
std::string date_text(Controller& c);    // mm-dd-yyyy
std::string short_time_text(Controller& c);  // hh:mm
// time_text and date_text of one reading of the clock, good until the next
// call.
struct TimeAndDate {
    std::string_view time, date;
};
TimeAndDate time_and_date(Controller& c);
// Seconds from `earlier` to `later`, two clock readings (time of day): a
// span that runs past midnight goes on counting instead of going negative.
float seconds_between(float earlier, float later);

// --- waits (timecalc.cpp): n changes of the tick counter; keys are not
// served. wait_seconds rounds seconds x 18.2065 to whole ticks.
void wait_ticks(Controller& c, int n);
// Up to n changes, fewer when a key press arrived on the way: the page on
// view is shown, the wait sleeps, and key presses are taken (not served)
// at the change that ends it. Returns the changes waited.
int wait_ticks_or_key(Controller& c, int n);
void wait_seconds(Controller& c, double seconds);
