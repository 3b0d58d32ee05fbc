// Switching one light or fan: count, mark, log, flip the enable flags and,
// for the lights, mirror to X-10 and redraw the random adjustment; and the
// daily all-lights-off step.
#include "board/board.h"
#include "console/numtext.h"
#include "console/regions.h"
#include "console/screen.h"
#include "logging/logging.h"
#include "schedule/schedule.h"
#include "state/controller.h"
#include "vocabulary/events.h"
#include "x10/x10.h"

namespace {

struct FanInfo {
    int unit, on_row, off_row;
    const char* note;
};

const FanInfo Fans[2] = {
    {11, 14, 15, "fan8 on"},
    {14, 16, 17, "fan9 on"},
};

void count_event(Controller& c) {
    ScheduleState& s = c.schedule;
    s.Control_events = static_cast<int16_t>(s.Control_events + 1);
    locate(c, Regions::control_events_count);
    print_number(c, s.Control_events);
}

void name_event(Controller& c, const Event& event) {
    if (c.test.Log_lights_flag == 1) log_event(c, event);
    else set_event_text(c, event.text);
}

void switch_light(Controller& c, int light, bool on) {
    const Output& out = Outputs[light];
    count_event(c);
    (on ? set_control_bit : clear_control_bit)(c, out.bit);
    show_control_byte(c);
    name_event(c, light_event(light, on));
    c.schedule.On_enable[light] = on ? 0 : 1;
    c.schedule.Off_enable[light] = on ? 1 : 0;
    show_control_status(c);
    // Every switching but the bed room going on draws a new adjustment.
    if (!on || light != Bedroom_light) randomize_schedule(c);
    (on ? mark_switched_on : mark_switched_off)(c, out.bit);
}

}  // namespace

void light_on(Controller& c, int light) { switch_light(c, light, true); }
void light_off(Controller& c, int light) { switch_light(c, light, false); }

void fan_on(Controller& c, int fan) {
    const FanInfo& f = Fans[fan - Living_fan];
    ScheduleState& s = c.schedule;
    if (c.x10.X10_present_flag == 0) return;
    bool forced = s.Fan_test_flag == 1;
    if (c.core.Season_table[f.on_row] == 0 && !forced) return;
    int16_t upstairs = c.temp.LM335_avg[2];
    if (upstairs != 0 && upstairs < s.Fan_temp_threshold && !forced) return;
    count_event(c);
    name_event(c, fan_event(fan - Living_fan, true));
    s.On_enable[fan] = 0;
    s.Off_enable[fan] = 1;
    s.Fan_on[fan - Living_fan] = 1;
    send_x10(c, X10_house_C, f.unit, X10_on);
    set_colour(c, Regions::fan_note.colour);
    if (c.x10.X10_present_flag == 1) put(c, Regions::fan_note, f.note);
    set_colour(c, Colour::grey);
}

void fan_off(Controller& c, int fan) {
    const FanInfo& f = Fans[fan - Living_fan];
    ScheduleState& s = c.schedule;
    if (c.x10.X10_present_flag == 0) return;
    if (c.core.Season_table[f.off_row] == 0 && s.Fan_test_flag == 0) return;
    count_event(c);
    name_event(c, fan_event(fan - Living_fan, false));
    s.On_enable[fan] = 1;
    s.Off_enable[fan] = 0;
    s.Fan_on[fan - Living_fan] = 0;
    send_x10(c, X10_house_C, f.unit, X10_off);
    clear_fan_note(c);
}

// The flag is up only for these two calls, so scheduled switchings keep their season and
// temperature tests.
void force_fans_on(Controller& c) {
    c.schedule.Fan_test_flag = 1;
    fan_on(c, Living_fan);
    fan_on(c, Attic_fan);
    c.schedule.Fan_test_flag = 0;
}

void clear_fans(Controller& c) {
    ScheduleState& s = c.schedule;
    // A fan that is on is switched off in every season, as F4 switches them
    // on in every season; one that is off is left alone where its season
    // has no times for it.
    for (int fan : {Living_fan, Attic_fan}) {
        s.Fan_test_flag = s.Fan_on[fan - Living_fan];
        fan_off(c, fan);
    }
    s.Fan_test_flag = 0;
}

void clear_fan_note(Controller& c) { blank(c, Regions::fan_note); }

void all_lights_off(Controller& c) {
    ScheduleState& s = c.schedule;
    clear_control_bit(c, Light_bits);
    show_control_byte(c);
    show_control_status(c);
    // The fans are told too, though their enable flags stay as they are.
    send_outputs_x10(c, Light_bits, X10_off);
    for (const FanInfo& f : Fans) send_x10(c, X10_house_C, f.unit, X10_off);
    s.Fan_on = {};
    clear_markers(c, Light_bits);
    clear_fan_note(c);
    Event daily = event_of(EventText::system_ok);
    if (c.test.Log_lights_flag == 1) {
        std::string count = number_digits(s.Control_events);
        if (count[0] != '-') count = " " + count;
        daily = event_of(EventText::all_lights_off, count);
    }
    s.All_off_enable = 0;
    s.Control_events = 0;
    log_event(c, daily);
    check_season(c);
}
