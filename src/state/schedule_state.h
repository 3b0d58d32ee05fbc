#pragma once
// The schedule's shared state: the day's event times, their random
// adjustment and the switchings' enable flags.
#include <array>
#include <cstdint>
#include <random>

constexpr int Schedule_event_count = 19;

struct ScheduleState {
    // Per event 1..19 (index 0 unused).
    std::array<float, Schedule_event_count + 1> Base_time{};
    std::array<float, Schedule_event_count + 1> Event_time{};
    int16_t Random_adjust = 0;
    float Random_max = 0;
    float Lights_out_time = 0;
    float Living_off_delay = 0, Bedroom_on_delay = 0, Bedroom_on_span = 0;
    float All_off_time = 0;
    int16_t Event_window = 0;
    // Lights 0..3, fans 4..5.
    std::array<int16_t, 6> On_enable{};
    std::array<int16_t, 6> Off_enable{};
    int16_t All_off_enable = 0;
    int16_t Control_events = 0;
    int16_t Fan_test_flag = 0;
    // Per fan (living room, attic): 1 from its on command until an off
    // command, its own or the daily step's.
    std::array<int16_t, 2> Fan_on{};
    int16_t Fan_temp_threshold = 0;
    std::mt19937 generator;
    // Taken from the generator after each draw, mixed into the next seed; 0
    // before the first draw.
    uint32_t generator_carry = 0;
    // The times of day about the last checked one at which no event can be
    // due and no re-arming come, whatever the enable flags, for as long as
    // the event times and the window stay those it was found for: most
    // cycles then check two bounds in place of every event.
    struct QuietSpan {
        std::array<float, Schedule_event_count + 1> event_time{};
        float all_off_time = 0;
        int16_t event_window = 0;
        float from = 1, to = 0;  // empty
    } quiet;
};
