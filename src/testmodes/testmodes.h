#pragma once
// Test modes: auto test, simulate I/O with the A/D debug files, log lights.
#include <cstdint>

struct Controller;

struct TestModeState {
    int16_t Auto_test_flag = 0;
    int16_t Simulate_flag = 0;
    int16_t AD_debug_flag = 0;
    int16_t Log_lights_flag = 0;
    int16_t Tests_done = 0;
    float Test_start = 0;
    float Test_ticks = 0;
};

// The A/D debug files, there while simulate I/O is on: the A/D card's raw
// readings and its calibrated temperatures.
constexpr const char* Ad_debug_log = "ciodas08.log";
constexpr const char* Ad_degrees_log = "ad_degs.log";

// The cursor-pad toggles (toggles.cpp).
void toggle_auto_test(Controller& c);   // cursor left
void toggle_simulate(Controller& c);    // cursor right
void toggle_log_lights(Controller& c);  // cursor down

// Auto test (auto_test.cpp).
// The test clock step of every control cycle: the seconds of the test
// period so far, a new period once they pass 160, and their display.
void test_clock_step(Controller& c);
void next_test_period(Controller& c);
// Test_start = the clock now: the test schedule is loaded for a period
// that begins here.
void mark_test_start(Controller& c);
void clear_test_marks(Controller& c);
// A tone of one clock tick: the toggles' 1000 Hz, a new period's 2000 Hz.
void tick_beep(Controller& c, int hz);
