#pragma once
// Lighting and fan schedule: the daily timetable, its random adjustment,
// the daily all-lights-off step and the switching operations.
#include <array>
#include <cstdint>
#include <random>

struct Controller;

constexpr int Schedule_event_count = 19;

// A light is the board output of the same number (board.h).
enum Light : int { Living_light = 0, Kitchen_light = 1, Backroom_light = 2, Bedroom_light = 3 };
enum Fan : int { Living_fan = 4, Attic_fan = 5 };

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
    int16_t Fan_temp_threshold = 0;
    std::mt19937 generator;
    // Taken from the generator after each draw, mixed into the next seed; 0
    // before the first draw.
    uint32_t generator_carry = 0;
};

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
// Both fans on (F4's test) or off (F9) whatever the season and the
// temperature upstairs; they still need the X-10 interface.
void force_fans_on(Controller& c);
void force_fans_off(Controller& c);
// The fan note at row 2 goes, whichever fan it names.
void clear_fan_note(Controller& c);
