#pragma once
// The temperatures' shared state: both sets' calibrations, samples and
// averages, and the step's pass counter.
#include <array>
#include <cstdint>

// One thermistor's calibration from TEMP.INI: the resistance is
// Res_offset + count x Res_per_count, and the Steinhart-Hart coefficients
// turn its logarithm into the reciprocal of degrees Rankine.
struct ThermCalibration {
    int16_t Res_offset = 0;
    float Res_per_count = 0;
    float SH_a = 0, SH_b = 0, SH_c = 0;
};

struct TemperatureState {
    // Game-port thermistors (channel 1 first floor, 2 basement, 3 second
    // floor, 4 outside). Samples in slots 1..4; slot 0 is never written.
    std::array<ThermCalibration, 5> Therm_calibration{};
    int16_t Therm_disabled_flag = 0;
    std::array<std::array<int16_t, 5>, 5> Therm_samples{};
    int16_t Therm_sample_count = 0;
    std::array<int16_t, 5> Therm_avg{};
    // 1 for each channel the last reading gave a temperature; the others
    // kept an older or the initial sample (nothing at all while disabled).
    std::array<int16_t, 5> Therm_measured{};

    // LM335 sensors on the A/D card (channel 1 outside, 2 second floor,
    // 3 first floor, 4 basement, on inputs 0..3). Samples in slots 0..3.
    int16_t AD_port = 0;
    std::array<std::array<int16_t, 5>, 5> LM335_samples{};
    int16_t LM335_sample_count = 0;
    std::array<int16_t, 5> LM335_avg{};
    // 1 for each channel the last scan converted before the card gave up.
    std::array<int16_t, 5> LM335_measured{};
    int16_t Outside_now = 0;

    // 0 = the screen and the sample line show the thermistors, 1 = LM335.
    float Temp_source_flag = 0;
    // Control cycles since the last reading, and between two readings.
    int16_t Temp_pass_count = 0;
    float Temp_read_interval = 0;
};
