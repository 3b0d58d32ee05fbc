#pragma once
// The clock: time arithmetic, the time and date texts, and the waits.
#include <string>
#include <string_view>

struct Controller;

// --- clock arithmetic and time texts
float to_seconds(float t);
float to_test_seconds(float s);
// INT: the greatest integer not above x.
int basic_int(double x);
// Nearest integer, halves to the even neighbour.
long round_even(double x);
float clock_seconds(Controller& c);          // time of day, tick resolution
std::string time_text(Controller& c);        // hh:mm:ss
std::string date_text(Controller& c);        // mm-dd-yyyy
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

// --- waits: n changes of the tick counter; keys are not served.
// wait_seconds rounds seconds x 18.2065 to whole ticks.
void wait_ticks(Controller& c, int n);
// Up to n changes, fewer when a key press arrived on the way: the page on
// view is shown, the wait sleeps, and key presses are taken (not served)
// at the change that ends it. Returns the changes waited.
int wait_ticks_or_key(Controller& c, int n);
void wait_seconds(Controller& c, double seconds);
