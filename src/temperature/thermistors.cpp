// The game-port thermistors: TEMP.INI, the readings, the Steinhart-Hart
// conversion and the averages of four.
#include <cmath>

#include "clock/timecalc.h"
#include "console/screen.h"
#include "health/health.h"
#include "state/controller.h"
#include "temperature/temperature.h"

namespace {

constexpr float Rankine_offset = 459.69f;
// TEMP.INI holds twenty short numbers; a file far larger than that is not
// read past this size, so a stray huge file cannot exhaust memory.
constexpr size_t Temp_ini_limit = 64 * 1024;

// Whole degrees of a conversion, halves to even; false when the value does
// not fit the 16-bit slot.
bool whole_degrees(float degrees, int16_t& whole) {
    float r = std::nearbyint(degrees);
    if (!(r >= INT16_MIN && r <= INT16_MAX)) return false;
    whole = static_cast<int16_t>(r);
    return true;
}

}  // namespace

int16_t average_of_four(int a, int b, int c, int d) {
    return static_cast<int16_t>(std::nearbyint((a + b + c + d) / 4.0));
}

void load_calibration(Controller& c) {
    TemperatureState& t = c.temp;
    std::string text;
    if (c.io.files->read_start(Temp_ini_file, text, Temp_ini_limit)) read_temp_ini(text, t.Therm_calibration);
    clear_screen(c);
    for (int channel = 1; channel <= 4; ++channel) {
        const ThermCalibration& k = t.Therm_calibration[static_cast<size_t>(channel)];
        print_number(c, k.Res_offset);
        print_number(c, k.Res_per_count);
        new_line(c);
        print_number(c, k.SH_a);
        print_number(c, k.SH_b);
        print_number(c, k.SH_c);
        new_line(c);
    }
    // Time for the operator to read the eight lines.
    wait_seconds(c, 2);
    if (t.Therm_calibration[1].Res_offset == 0) t.Therm_disabled_flag = 1;
}

std::optional<float> therm_to_degrees(const Controller& c, int16_t count, int channel) {
    const ThermCalibration& k = c.temp.Therm_calibration[static_cast<size_t>(channel)];
    float r = static_cast<float>(count) * k.Res_per_count + static_cast<float>(k.Res_offset);
    if (!(r > 0) || !std::isfinite(r)) return std::nullopt;
    float l = std::log(r);
    float denominator = k.SH_a + k.SH_b * l + k.SH_c * (l * l * l);
    if (denominator == 0) return std::nullopt;
    float degrees = 1.0f / denominator - Rankine_offset;
    if (!std::isfinite(degrees)) return std::nullopt;
    return degrees;
}

void read_thermistors(Controller& c) {
    TemperatureState& t = c.temp;
    if (t.Therm_disabled_flag == 1) return;
    std::array<int16_t, 4> counts{};
    if (c.io.joystick) counts = c.io.joystick->read();
    // A calibration is there, so a game port should be: one that gives no
    // count on any input is taken for absent.
    note_health(c, "game port", counts == std::array<int16_t, 4>{} ? health::Absent : health::Ok);
    t.Therm_sample_count = static_cast<int16_t>(t.Therm_sample_count + 1);
    t.Therm_measured.fill(0);
    size_t slot = static_cast<size_t>(t.Therm_sample_count);
    for (int channel = 1; channel <= 4; ++channel) {
        int16_t count = counts[static_cast<size_t>(channel - 1)];
        // An open input (count 0) and a count the calibration gives no
        // temperature for leave the slot as it was.
        if (count == 0) continue;
        std::optional<float> degrees = therm_to_degrees(c, count, channel);
        int16_t whole;
        if (degrees && whole_degrees(*degrees, whole)) {
            t.Therm_samples[static_cast<size_t>(channel)][slot] = whole;
            t.Therm_measured[static_cast<size_t>(channel)] = 1;
        }
    }
    if (c.test.Auto_test_flag == 1 && t.Temp_source_flag == 0) show_sample_line(c);
    if (t.Therm_sample_count >= 4) {
        for (size_t channel = 1; channel <= 4; ++channel) {
            const auto& s = t.Therm_samples[channel];
            t.Therm_avg[channel] = average_of_four(s[1], s[2], s[3], s[4]);
        }
        t.Therm_sample_count = 0;
    }
}
