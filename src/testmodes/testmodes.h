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

void clear_test_marks(Controller& c);
void next_test_period(Controller& c);
// Test_start = the clock now: the test schedule is loaded for a period
// that begins here.
void mark_test_start(Controller& c);
