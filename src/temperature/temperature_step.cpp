// The temperature step's pass counter and reading interval.
#include "core/controller.h"

void temperature_step(Controller& c) {
    TemperatureState& t = c.temp;
    // Compared as numbers: an interval of 630 or 4.9 cycles works.
    if (t.Temp_pass_count >= t.Temp_read_interval) t.Temp_pass_count = 0;
    t.Temp_pass_count = static_cast<int16_t>(t.Temp_pass_count + 1);
}

void restart_temperature_sampling(Controller& c) {
    c.temp.Temp_pass_count = 0;
    c.temp.Therm_sample_count = 0;
    c.temp.LM335_sample_count = 0;
}

void set_temp_read_interval(Controller& c, float cycles) { c.temp.Temp_read_interval = cycles; }
