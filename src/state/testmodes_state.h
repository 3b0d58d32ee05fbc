/*
 * Carries test-mode switches and period timing between control steps.
 */
#pragma once
// The test modes' shared state.
#include <cstdint>

struct TestModeState {
    int16_t Auto_test_flag = 0;
    int16_t Simulate_flag = 0;
    int16_t AD_debug_flag = 0;
    int16_t Log_lights_flag = 0;
    int16_t Tests_done = 0;
    float Test_start = 0;
    // Whole seconds since Test_start, counting on past midnight.
    float Test_ticks = 0;
};
