// The CIO-DAS08/Jr A/D card with its four LM335 sensors: one scan of the
// four inputs, the samples and averages, and the A/D debug lines.
#include <cmath>

#include "clock/timecalc.h"
#include "console/numtext.h"
#include "health/health.h"
#include "state/controller.h"
#include "temperature/temperature.h"
#include "testmodes/testmodes.h"

// Counts at 0 degrees F and counts per degree, by the input read back.
const LM335Calibration LM335_calibration[5] = {
    {3087.96f, 2.2512f}, {3085.326f, 2.268f}, {3090.873f, 2.3036f}, {3093.087f, 2.2666f}, {3088.713f, 2.2979f},
};

namespace {

// Register offsets from AD_port.
constexpr int Low_byte = 0, High_byte = 1, Start_conversion = 1, Control = 2, Status = 2;
constexpr uint8_t Busy = 0x80;
// The tenth status read gives up the scan. On the ISA bus one read of the
// status register takes about a microsecond, so the card has about 10 us to
// finish a conversion.
constexpr int Poll_limit = 10;
// The input settles for at least 0.05 s: the first of two changes of the
// clock tick may come at once, the second a whole tick (55 ms) later.
constexpr int Settling_ticks = 2;

void write_debug_lines(Controller& c, int input, uint8_t high, uint8_t low, int ad_count, int16_t degrees, size_t k) {
    std::string line = zone_padded(number_text(input));
    line = zone_padded(line + bits_text(high));
    line = zone_padded(line + bits_text(low));
    line = zone_padded(line + number_text(ad_count));
    write_ad_debug_line(c, AdDebugFile::Readings, line + number_text(degrees));

    const TemperatureState& t = c.temp;
    std::string degs = quoted(time_text(c)) + "," + number_digits(static_cast<double>(k));
    for (size_t channel = 1; channel <= 4; ++channel) degs += "," + number_digits(t.LM335_samples[channel][k]);
    write_ad_debug_line(c, AdDebugFile::Degrees, degs);
}

}  // namespace

int16_t lm335_degrees(int ad_count, int input) {
    const LM335Calibration& k = LM335_calibration[input >= 0 && input <= 3 ? input : 4];
    return static_cast<int16_t>(std::nearbyint((static_cast<float>(ad_count) - k.offset) / k.slope));
}

void read_ad_card(Controller& c) {
    TemperatureState& t = c.temp;
    Ports& ports = *c.io.ports;
    const uint16_t base = static_cast<uint16_t>(t.AD_port);
    const size_t k = static_cast<size_t>(t.LM335_sample_count) % 4;
    t.LM335_measured.fill(0);

    for (int channel = 1; channel <= 4; ++channel) {
        ports.out(static_cast<uint16_t>(base + Control), static_cast<uint8_t>(channel - 1));
        wait_ticks(c, Settling_ticks);
        ports.out(static_cast<uint16_t>(base + Start_conversion), 0);
        uint8_t status;
        bool abandoned = false;
        for (int reads = 1;; ++reads) {
            status = ports.in(static_cast<uint16_t>(base + Status));
            if (reads == Poll_limit) abandoned = true;
            if (abandoned || !(status & Busy)) break;
        }
        if (abandoned) {
            // Nothing on the bus reads as all ones.
            note_health(c, "A/D card", status == 0xFF ? health::Absent : health::Stuck);
            break;
        }
        if (channel == 4) note_health(c, "A/D card", health::Ok);
        uint8_t low = ports.in(static_cast<uint16_t>(base + Low_byte));
        uint8_t high = ports.in(static_cast<uint16_t>(base + High_byte));
        int ad_count = high * 16 + (low >> 4);
        int input = status & 7;
        int16_t degrees = lm335_degrees(ad_count, input);
        t.LM335_samples[static_cast<size_t>(channel)][k] = degrees;
        t.LM335_measured[static_cast<size_t>(channel)] = 1;
        if (c.test.AD_debug_flag == 1) write_debug_lines(c, input, high, low, ad_count, degrees, k);
    }

    if (c.test.Auto_test_flag == 1 && t.Temp_source_flag == 1) show_sample_line(c);
    t.Outside_now = t.LM335_samples[1][k];
    t.LM335_sample_count = static_cast<int16_t>(k + 1);
    if (c.test.AD_debug_flag == 1) {
        write_ad_debug_line(c, AdDebugFile::Readings, "");
        write_ad_debug_line(c, AdDebugFile::Degrees, "");
    }
    if (t.LM335_sample_count == 4) {
        for (size_t channel = 1; channel <= 4; ++channel) {
            const auto& s = t.LM335_samples[channel];
            t.LM335_avg[channel] = average_of_four(s[1], s[0], s[2], s[3]);
        }
        write_temp_log(c);
        t.LM335_sample_count = 0;
    }
}
