// The temperature step with its pass counter and reading interval, and the
// first reading of start-up.
#include "health/publisher.h"
#include "state/controller.h"
#include "temperature/temperature.h"

namespace {

void take_reading(Controller& c) {
    read_thermistors(c);
    read_ad_card(c);
    publish_temperatures(c);
}

}  // namespace

void temperature_step(Controller& c) {
    TemperatureState& t = c.temp;
    // Compared as numbers: an interval of 630 or 4.9 cycles works.
    if (t.Temp_pass_count >= t.Temp_read_interval) {
        take_reading(c);
        t.Temp_pass_count = 0;
    }
    t.Temp_pass_count = static_cast<int16_t>(t.Temp_pass_count + 1);
}

void take_first_temperatures(Controller& c) {
    TemperatureState& t = c.temp;
    t.Therm_disabled_flag = 0;
    load_calibration(c);
    // The slots this reading fills. At the first start they are slot 1 of
    // the thermistors and slot 0 of the LM335 sensors; after a season change
    // the counts can stand anywhere in their group of four.
    size_t therm_slot = static_cast<size_t>(t.Therm_sample_count) % 4 + 1;
    size_t lm335_slot = static_cast<size_t>(t.LM335_sample_count) % 4;
    read_thermistors(c);
    // The sample just taken stands for each average until the first real
    // one exists; slot 0, never written, gives 0 while the thermistors are
    // disabled.
    if (t.Therm_disabled_flag == 1) therm_slot = 0;
    for (size_t channel = 1; channel <= 4; ++channel) t.Therm_avg[channel] = t.Therm_samples[channel][therm_slot];
    read_ad_card(c);
    for (size_t channel = 1; channel <= 4; ++channel) t.LM335_avg[channel] = t.LM335_samples[channel][lm335_slot];
    publish_temperatures(c);
}

void restart_temperature_sampling(Controller& c) {
    c.temp.Temp_pass_count = 0;
    c.temp.Therm_sample_count = 0;
    c.temp.LM335_sample_count = 0;
}

void set_temp_read_interval(Controller& c, float cycles) { c.temp.Temp_read_interval = cycles; }
