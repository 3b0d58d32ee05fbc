#pragma once
// Temperatures: four game-port thermistors and four LM335 sensors on the A/D
// card, in whole degrees F, channels 1..4 (index 0 unused unless said), their
// averages of four readings, TEMP.LOG and the hourly summary on COM2.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "state/temperature_state.h"

struct Controller;

// Each set's channels of the basement, the first floor, the second floor and
// outside, in that order.
constexpr std::array<size_t, 4> Therm_channel_of_place{2, 1, 3, 4};
constexpr std::array<size_t, 4> LM335_channel_of_place{4, 3, 2, 1};

// An LM335 channel's line: the conversion count at 0 degrees F and the
// counts per degree.
struct LM335Calibration {
    float offset, slope;
};

// The files of this subsystem.
constexpr const char* Temp_ini_file = "temp.ini";
constexpr const char* Temp_log_file = "temp.log";

// LM335 calibration by the input the card reports: rows 0..3, then the
// row of every other input.
extern const LM335Calibration LM335_calibration[5];

// --- the step and its counters (temperature_step.cpp)
// The temperature step of every control cycle: a reading of both sets once
// Temp_read_interval passes have gone by, and the pass counted.
void temperature_step(Controller& c);
// Start-up's first reading: TEMP.INI loaded, both sets read, and each
// sample just taken shown as its channel's average until the first real
// average exists.
void take_first_temperatures(Controller& c);
// The system reset's fresh start: no passes and no samples counted.
void restart_temperature_sampling(Controller& c);
// Cycles between two readings: loaded with the schedule's constants, scaled
// while X-10 monitoring is on.
void set_temp_read_interval(Controller& c, float cycles);

// --- TEMP.INI (temp_ini.cpp)
// Reads up to 20 numbers from `text` as numeric list input (separated by
// commas, blanks or line ends; decimal or exponent notation) into channels
// 1..4, five per channel in the order Res_offset, Res_per_count, SH_a,
// SH_b, SH_c; an empty item between two commas is 0, and Res_offset takes
// the nearest integer (halves to even). Reading stops at the end of the
// text, at an end-of-file byte (26) or at the first item that is not a
// number the field can hold; the fields not reached keep their values.
// Returns how many fields were set.
int read_temp_ini(const std::string& text, std::array<ThermCalibration, 5>& calibration);

// --- thermistors (thermistors.cpp)
// TEMP.INI read (its first 64 KiB) and its eight lines shown for 2 s; the
// thermistors disabled when channel 1's Res_offset is 0.
void load_calibration(Controller& c);
// One sample of the four channels into the next slot of the group, and
// the averages after the fourth.
void read_thermistors(Controller& c);
// Degrees F for a game-port count on channel 1..4, in single precision;
// nothing when the calibration gives no temperature for it (a resistance
// of 0 or less or beyond single precision, a zero denominator, a result
// that is not finite).
std::optional<float> therm_to_degrees(const Controller& c, int16_t count, int channel);

// The average of four samples in whole degrees, halves to even.
int16_t average_of_four(int a, int b, int c, int d);

// --- A/D card (ad_card.cpp)
// One scan of inputs 0..3 into slot LM335_sample_count, Outside_now, and
// after the fourth the averages and TEMP.LOG.
void read_ad_card(Controller& c);
// Whole degrees F of a conversion count as the card's input `input` read
// back, rounded half to even.
int16_t lm335_degrees(int ad_count, int input);

// --- what is shown and recorded (temp_log.cpp)
void toggle_temp_source(Controller& c);  // Alt-T
void show_sample_line(Controller& c);
void write_temp_log(Controller& c);
void send_temp_summary(Controller& c);
