// What the readings show and record: the source of the screen column
// (Alt-T), the auto-test sample line, TEMP.LOG and the hourly summary.
#include "clock/timecalc.h"
#include "console/numtext.h"
#include "console/regions.h"
#include "console/screen.h"
#include "serial/serial_link.h"
#include "state/controller.h"
#include "temperature/temperature.h"

namespace {
const char* const Crlf = "\r\n";
}  // namespace

void toggle_temp_source(Controller& c) { c.temp.Temp_source_flag = c.temp.Temp_source_flag == 0 ? 1.0f : 0.0f; }

void show_sample_line(Controller& c) {
    const TemperatureState& t = c.temp;
    const Region& at = Regions::test_samples;
    set_colour(c, at.colour);
    clear_field(c, at);
    set_colour(c, at.other_colour);
    if (t.Temp_source_flag == 0) {
        // Basement, first floor, second floor, outside.
        size_t slot = static_cast<size_t>(t.Therm_sample_count) % 5;
        print_number(c, t.Therm_sample_count);
        for (size_t channel : Therm_channel_of_place) print_number(c, t.Therm_samples[channel][slot]);
    } else {
        size_t slot = static_cast<size_t>(t.LM335_sample_count) % 5;
        print_number(c, t.LM335_sample_count + 1);
        for (size_t channel : LM335_channel_of_place) print_number(c, t.LM335_samples[channel][slot]);
    }
    print_text(c, "F");
    set_colour(c, Colour::grey);
}

void write_temp_log(Controller& c) {
    const TemperatureState& t = c.temp;
    // Both sets, basement first.
    std::string line = quoted(time_text(c)) + "," + quoted(date_text(c)) + "," + quoted("therm");
    for (size_t channel : Therm_channel_of_place) line += "," + number_digits(t.Therm_avg[channel]);
    line += "," + quoted("LM335");
    for (size_t channel : LM335_channel_of_place) line += "," + number_digits(t.LM335_avg[channel]);
    // A line that cannot be written is lost; the summary still goes out.
    // It reaches the disk whole before the call returns, so a power cut
    // never leaves half a line for the next one to follow.
    c.io.files->append(Temp_log_file, line + Crlf, true);
    send_temp_summary(c);
}

void send_temp_summary(Controller& c) {
    // The time of day is read after the line feed's wait: the time the
    // line goes out.
    send_com2_line(c, [&c] {
        std::string line = time_text(c) + " hrs.";
        for (size_t channel = 1; channel <= 4; ++channel)
            line += number_text(c.temp.LM335_avg[channel]) + (channel < 4 ? "F," : "F");
        return line;
    });
}
