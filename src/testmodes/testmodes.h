#pragma once
// Test modes: auto test, simulate I/O with the A/D debug files, log lights.
#include <string>

struct Controller;

// The A/D debug files, open while simulate I/O is on (ad_debug.cpp): the
// A/D card's raw readings and its calibrated temperatures.
constexpr const char* Ad_debug_log = "ciodas08.log";
constexpr const char* Ad_degrees_log = "ad_degs.log";
enum class AdDebugFile { Readings, Degrees };  // CIODAS08.LOG, AD_DEGS.LOG
// Simulate I/O's second half: "A/D debug" at row 2, the files opened (a new
// heading block in CIODAS08.LOG) or closed.
void toggle_ad_debug(Controller& c);
// One line, CR LF added, at the end of an open A/D debug file; nothing while
// they are closed. False when nothing was written.
bool write_ad_debug_line(Controller& c, AdDebugFile file, const std::string& line);

// The cursor-pad toggles (toggles.cpp).
void toggle_auto_test(Controller& c);   // cursor left
void toggle_simulate(Controller& c);    // cursor right
void toggle_log_lights(Controller& c);  // cursor down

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
