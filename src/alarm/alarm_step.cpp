// The alarm step of every control cycle: quiet reset, door clearance, the
// level rules and handlers, the shutoff timer, bell cycling and the alarm
// status lines.
#include <array>
#include <limits>
#include <string>

#include "alarm/alarm.h"
#include "board/board.h"
#include "clock/timecalc.h"
#include "console/numtext.h"
#include "console/regions.h"
#include "console/screen.h"
#include "logging/logging.h"
#include "serial/serial_link.h"
#include "sirens/sirens.h"
#include "state/controller.h"
#include "vocabulary/alarm_timing.h"
#include "vocabulary/sensors.h"

namespace {

// One row per step that has text of its own. sent_after and becomes make a chain through
// Door_message_state: steps 1 to 4 leave it at 1, "OK" takes it to 2, the welcome to 3, and step 0
// sends the warning only from 3 before returning it to 0.
struct DoorMessage {
    int16_t step;
    const char* shown;
    const char* message;
    int16_t sent_after;  // sent when the last message was this one
    int16_t becomes;
};

// Door_step 1..4 show the step number; any other step shows nothing.
const DoorMessage Door_messages[] = {
    {0, "  ", "WARNING: House alarmed, UNSAFE to enter.", 3, 0},
    {Door_step_ok, "OK", "OK to open the door.", 1, 2},
    {Door_step_welcome, "--", "WELCOME to 12 Lantern Hill Road", 2, 3},
};
const char* const Wait_message = "WAIT, checking Security Clearance.";
const char* const Level_timer_labels[4] = {nullptr, "Level 1 timer ", "Level 2 timer ", "Level 3 timer "};

// The numbers of the alarm's status lines, each formatted again only when
// it changes. Kept by value, so every controller may share them.
struct ShownNumbers {
    NumberMemo door_step, bell_countdown, shutoff_left;
    // Whole lines, label and number, as cells built again only when the
    // number changes.
    FieldCells<double> alarmed_events{Regions::alarmed_events}, all_clear{Regions::all_clear},
        level{Regions::alarm_level};
    using TimerLine = FieldCells<std::array<double, 2>>;
    TimerLine level_timer[3] = {TimerLine{line_of(Regions::level_timers, 0)},
                                TimerLine{line_of(Regions::level_timers, 1)},
                                TimerLine{line_of(Regions::level_timers, 2)}};
};

// Built on the first call and kept until the program ends, so the remembered numbers last from one
// cycle to the next.
ShownNumbers& shown() {
    static ShownNumbers numbers;
    return numbers;
}

// The status lines' texts that never change, built once into their cells.
// The blanks are in the colour the writer before them leaves: grey, and the
// all-clear line's.
struct FixedLines {
    FixedText secure =
        fixed_text(Regions::house_secure, Regions::house_secure.colour, "--- House Alarmed and Secure ---");
    FixedText unsecured =
        fixed_text(Regions::house_secure, Regions::house_secure.other_colour, " ****** HOUSE UNSECURED ******  ");
    FixedText windows_off =
        fixed_text(Regions::window_sensors, Regions::window_sensors.other_colour, "Window sensors inactive. ");
    FixedText windows_blank = blanks(Regions::window_sensors, Colour::grey);
    FixedText shutoff_blank = blanks(Regions::shutoff_seconds, Regions::all_clear.colour);
    FixedText shutoff_label = fixed_text(Regions::shutoff_delay, Regions::all_clear.colour, "Alarm shutoff delay ");

    // A region's blanks, the cursor left after them as blanking leaves it.
    static FixedText blanks(const Region& at, int colour) {
        return fixed_text(at, colour, std::string(static_cast<size_t>(at.width), ' '));
    }
};

const FixedLines& fixed_lines() {
    static const FixedLines lines;
    return lines;
}

void time_alarm_from_now(Controller& c) {
    AlarmState& a = c.alarm;
    a.Alarm_start = clock_seconds(c);
    // Every quiet cycle comes here: no text built that it already has.
    TimeAndDate now = time_and_date(c);
    a.Alarm_start_hhmm.assign(now.time.substr(0, 5));
    a.Alarm_start_date.assign(now.date);
}

void door_message(Controller& c) {
    AlarmState& a = c.alarm;
    set_colour(c, Regions::door_clearance.colour);
    locate(c, Regions::door_clearance);
    if (a.Door_step >= 1 && a.Door_step <= Door_step_latch) {
        print_text(c, shown().door_step.text(a.Door_step));
        if (a.Door_message_state == 0) send_serial_message(c, Wait_message);
        a.Door_message_state = 1;
    } else {
        for (const DoorMessage& m : Door_messages) {
            if (a.Door_step != m.step) continue;
            print_text(c, m.shown);
            if (a.Door_message_state == m.sent_after) {
                if (m.step == 0) clear_alarmed_events(c);
                send_serial_message(c, m.message);
            }
            a.Door_message_state = m.becomes;
        }
    }
    set_colour(c, Colour::grey);
}

// The sensor list's kinds: the door and window loops, the motion detectors.
const SensorSet Loops = sensors_of_kind(SensorKind::opening) | sensors_of_kind(SensorKind::window);
const SensorSet Motion = sensors_of_kind(SensorKind::motion);
const SensorSet Downstairs = sensors_of_kind(SensorKind::opening);

// `active`: the sensors active this cycle.
void decide_level(Controller& c, SensorSet active) {
    AlarmState& a = c.alarm;
    bool motion = (active & Motion) != 0;
    if (active & Loops) a.Alarm_level_flag = 1;
    if (a.Alarm_level_flag == 1 && motion) a.Alarm_level_flag = 2;
    if (a.Window_sensors_off_flag == 1 && motion) a.Alarm_level_flag = 3;
    if (a.Door_opened_flag == 1 && a.Window_sensors_off_flag == 0) a.Alarm_level_flag = 3;
}

void evaluate(Controller& c, SensorSet active) {
    AlarmState& a = c.alarm;
    decide_level(c, active);
    switch (a.Alarm_level_flag) {
        case 1: level1_timer(c); break;
        case 2: level2_timer(c); break;
        case 3: level3_timer(c); break;
        default: break;
    }

    if (a.All_clear_flag == 0 && !(active & Motion)) {
        a.Alarm_elapsed = seconds_between(a.Last_alarm_time, clock_seconds(c));
        if (a.Alarm_elapsed > a.Alarm_shutoff_delay) system_reset(c, ResetCause::quiet_delay);
    } else if (a.All_clear_flag == 1) {
        time_alarm_from_now(c);
    }

    const Region& countdown = Regions::bell_countdown;
    blank(c, countdown);
    if (a.Window_sensors_off_flag == 1) {
        a.Bell_countdown = static_cast<int16_t>(a.Bell_countdown - 1);
        locate(c, countdown);
        print_text(c, shown().bell_countdown.text(a.Bell_countdown));
        if (a.Bell_countdown == 0) cycle_bell(c);
    }
}

void status_lines(Controller& c) {
    AlarmState& a = c.alarm;
    const FixedLines& fixed = fixed_lines();
    show_control_byte(c);
    show_control_status(c);

    put(c, a.Alarm_level_flag == 0 && c.board.Door_locked_flag == 1 ? fixed.secure : fixed.unsecured);
    set_colour(c, Colour::grey);

    if (a.Window_sensors_off_flag == 1) put(c, fixed.windows_off);
    set_colour(c, Colour::grey);
    if (a.Window_sensors_off_flag == 0) put(c, fixed.windows_blank);

    // The count's cells blanked too, the label and the count from the
    // line's start.
    int16_t events = c.board.Alarmed_sensor_events;
    put(c, shown().alarmed_events.of(events, [&] { return "Alarmed sensor events " + number_text(events); }));
    put(c, shown().level.of(a.Alarm_level_flag, [&] { return "Alarm_level_flag " + number_text(a.Alarm_level_flag); }));
    put(c, shown().all_clear.of(a.All_clear_flag, [&] { return "All_clear_flag " + number_text(a.All_clear_flag); }));

    put(c, fixed.shutoff_blank);
    put(c, fixed.shutoff_label);
    const Region& shutoff = Regions::shutoff_delay;
    double remaining = a.Alarm_shutoff_delay - static_cast<double>(round_even(a.Alarm_elapsed));
    set_colour(c, remaining != a.Alarm_shutoff_delay ? shutoff.other_colour : shutoff.colour);
    print_text(c, shown().shutoff_left.text(remaining));
    set_colour(c, Colour::grey);

    // The line blanked, the label, then the level's start and its seconds.
    for (int n = 1; n <= 3; ++n) {
        double start = static_cast<double>(round_even(a.Level_start[n]));
        double elapsed = static_cast<double>(round_even(seconds_between(a.Level_start[n], a.Level_now[n])));
        put(c, shown().level_timer[n - 1].of({start, elapsed}, [&] {
            return Level_timer_labels[n] + number_text(start) + number_text(elapsed);
        }));
    }
}

}  // namespace

// Only timing is touched: the alarm level, the door step and the flags stay as they are.
void restart_alarm_timers(Controller& c) {
    AlarmState& a = c.alarm;
    for (int n = 1; n <= 3; ++n) {
        a.Level_start[n] = 0;
        a.Level_now[n] = 0;
    }
    a.Alarm_elapsed = 0;
    a.Last_alarm_time = 0;
    // The alarm is timed from here until the first all-clear cycle, never
    // from midnight.
    time_alarm_from_now(c);
}

void alarm_step(Controller& c) {
    AlarmState& a = c.alarm;
    const BoardState& b = c.board;
    const SensorSet active = active_sensors(b);

    // Quiet: all doors and windows closed, no motion; the lock either way.
    if (!(active & (Loops | Motion))) {
        a.Alarm_level_flag = 0;
        a.Window_sensors_off_flag = 0;
        a.Alarm_elapsed = 0;
    }
    if (b.Door_locked_flag == 1) a.Door_step = 0;
    door_message(c);

    bool evaluated = true;
    if (b.Door_locked_flag == 0 && a.Door_step == Door_step_welcome && a.Door_opened_flag == 0) {
        evaluated = false;  // disarmed
    } else {
        if (b.Door_locked_flag == 0 && (active & Downstairs) && a.Window_sensors_off_flag == 0 &&
            a.Door_step == Door_step_latch) {
            a.Door_opened_flag = 1;
            count_alarmed_event(c);
        }
        if (b.Door_locked_flag == 0) {
            // The count stops at its limit instead of wrapping.
            if (a.Door_step < std::numeric_limits<int16_t>::max()) a.Door_step = static_cast<int16_t>(a.Door_step + 1);
            if (a.Door_step > Door_step_last_watched && a.Door_opened_flag == 0) evaluated = false;
        }
    }
    if (evaluated) evaluate(c, active);
    status_lines(c);
    observe_alarm(c);
}
