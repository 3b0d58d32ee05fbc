// Switching one light or fan: count, mark, log, flip the enable flags and,
// for the lights, mirror to X-10 and redraw the random adjustment.
#include "core/controller.h"

namespace {

struct LightInfo {
    int bit, row, unit;
    const char* on_text;
    const char* off_text;
};

const LightInfo Lights[4] = {
    {Living_light_bit, 5, 6, "Living room light on.", "Living room light off."},
    {Kitchen_light_bit, 6, 7, "Kitchen light on.", "Kitchen light off."},
    {Backroom_light_bit, 7, 4, "Backroom light on.", "Backroom light off."},
    {Bedroom_light_bit, 8, 5, "Bed room light on.", "Bed room light off."},
};

struct FanInfo {
    int unit, on_row, off_row;
    const char* on_text;
    const char* off_text;
    const char* note;
};

const FanInfo Fans[2] = {
    {11, 14, 15, "Living rm fan on.", "Living rm fan off.", "fan8 on"},
    {14, 16, 17, "Attic fan on.", "Attic fan off.", "fan9 on"},
};

void count_event(Controller& c) {
    ScheduleState& s = c.schedule;
    s.Control_events = static_cast<int16_t>(s.Control_events + 1);
    locate(c, 18, 26);
    print_number(c, s.Control_events);
}

void name_event(Controller& c, const char* text) {
    if (c.test.Log_lights_flag == 1) log_event(c, text);
    else set_event_text(c, text);
}

}  // namespace

void light_on(Controller& c, int light) {
    const LightInfo& l = Lights[light];
    count_event(c);
    set_control_bit(c, l.bit);
    show_control_byte(c);
    name_event(c, l.on_text);
    c.schedule.On_enable[light] = 0;
    c.schedule.Off_enable[light] = 1;
    show_control_status(c);
    if (light != Bedroom_light) randomize_schedule(c);
    put(c, l.row, 3, 14, "*");
    send_x10(c, 4, l.unit, 20);
    set_colour(c, 12);
    if (c.x10.X10_present_flag == 1) put(c, l.row, 2, 12, "x");
    set_colour(c, 7);
}

void light_off(Controller& c, int light) {
    const LightInfo& l = Lights[light];
    count_event(c);
    clear_control_bit(c, l.bit);
    show_control_byte(c);
    name_event(c, l.off_text);
    c.schedule.On_enable[light] = 1;
    c.schedule.Off_enable[light] = 0;
    show_control_status(c);
    randomize_schedule(c);
    send_x10(c, 4, l.unit, 28);
    locate(c, l.row, 2);
    print_text(c, "  ");
}

void fan_on(Controller& c, int fan) {
    const FanInfo& f = Fans[fan - Living_fan];
    ScheduleState& s = c.schedule;
    if (c.x10.X10_present_flag == 0) return;
    if (c.core.Season_table[f.on_row] == 0 && s.Fan_test_flag == 0) return;
    int16_t upstairs = c.temp.LM335_avg[2];
    if (upstairs != 0 && upstairs < s.Fan_temp_threshold) return;
    count_event(c);
    name_event(c, f.on_text);
    s.On_enable[fan] = 0;
    s.Off_enable[fan] = 1;
    send_x10(c, 4, f.unit, 20);
    set_colour(c, 12);
    if (c.x10.X10_present_flag == 1) put(c, 2, 1, 12, f.note);
    set_colour(c, 7);
}

void fan_off(Controller& c, int fan) {
    const FanInfo& f = Fans[fan - Living_fan];
    ScheduleState& s = c.schedule;
    if (c.x10.X10_present_flag == 0) return;
    if (c.core.Season_table[f.off_row] == 0 && s.Fan_test_flag == 0) return;
    count_event(c);
    name_event(c, f.off_text);
    s.On_enable[fan] = 1;
    s.Off_enable[fan] = 0;
    send_x10(c, 4, f.unit, 28);
    locate(c, 2, 1);
    print_blanks(c, 7);
}
