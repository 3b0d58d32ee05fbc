// The sensor byte: the eight sensor flags and status lines, and the change
// handler that names, snapshots, counts and logs each change.
#include <array>

#include "board/board.h"
#include "clock/timecalc.h"
#include "console/numtext.h"
#include "console/regions.h"
#include "console/screen.h"
#include "logging/logging.h"
#include "state/controller.h"
#include "vocabulary/events.h"

const Sensor Sensor_list[Sensor_count] = {
    {"Kitchen Door is locked.", "Kitchen Door unlocked. "},
    {"Downstairs doors/windows shut.          ", "Downstairs door/window open at "},
    {"Upstairs windows shut.          ", "Upstairs window open at "},
    {"Clear upstairs.             ", "Motion upstairs at "},
    {"Clear in living room.             ", "Motion in living room at "},
    {"Clear in dining room.             ", "Motion in dining room at "},
    {"Clear in kitchen.             ", "Motion in kitchen at "},
    {"Clear in back room.             ", "Motion in back room at "},
};

namespace {

// The lines that never change, built once into their cells: the header in
// both modes, each sensor's quiet line and the door's unlocked one.
struct FixedLines {
    FixedText header =
        fixed_text(Regions::house_status, Regions::house_status.colour, "-------- HOUSE STATUS --------- ");
    FixedText fake_header =
        fixed_text(Regions::house_status, Regions::house_status.other_colour, "--- HOUSE STATUS, FAKE INPUT ---");
    FixedText quiet[8];
    FixedText door_unlocked =
        fixed_text(Regions::sensor_lines, Regions::sensor_lines.other_colour, Sensor_list[0].active_line);
    FixedLines() {
        const Region& at = Regions::sensor_lines;
        for (int bit = 0; bit < 8; ++bit)
            quiet[bit] = fixed_text(line_of(at, bit), at.colour, Sensor_list[bit].quiet_line);
    }
};

const FixedLines& lines() {
    static const FixedLines fixed;
    return fixed;
}

// The sensor status line: the byte and the last one, as bits.
FieldCells<std::array<int16_t, 2>>& status_line() {
    static FieldCells<std::array<int16_t, 2>> line{Regions::sensor_status};
    return line;
}

}  // namespace

void read_sensors(Controller& c) {
    BoardState& b = c.board;
    const FixedLines& fixed = lines();
    put(c, c.test.Simulate_flag == 0 ? fixed.header : fixed.fake_header);
    set_colour(c, Colour::grey);

    if (c.test.Simulate_flag == 0) b.Sensor_byte = c.io.ports->in(static_cast<uint16_t>(b.Board_port + 1));
    else b.Sensor_byte = static_cast<int16_t>(b.Fake_sensor_byte & 0xFF);

    for (int bit = 0; bit < 8; ++bit) b.*Sensor_flags[bit] = static_cast<int16_t>((b.Sensor_byte >> bit) & 1);

    for (int bit = 0; bit < 8; ++bit) {
        const Sensor& s = Sensor_list[bit];
        if (b.*Sensor_flags[bit] == 1) {
            put(c, fixed.quiet[bit]);
            if (bit > 0) b.Seen_flag[bit] = 0;
        } else if (bit == 0) {
            put(c, fixed.door_unlocked);
        } else {
            if (b.Seen_flag[bit] == 0) {
                b.First_seen_time[bit] = time_text(c);
                b.Seen_flag[bit] = 1;
            }
            const Region& at = Regions::sensor_lines;
            put(c, line_of(at, bit), at.other_colour + Colour::blink, s.active_line);
            print_text(c, b.First_seen_time[bit]);
        }
        set_colour(c, Colour::grey);
    }
}

void detect_sensor_change(Controller& c) {
    BoardState& b = c.board;
    put(c, status_line().of({b.Sensor_byte, b.Last_sensor_byte}, [&] {
        return "Sensor status " + bits_text(b.Sensor_byte) + " " + bits_text(b.Last_sensor_byte);
    }));
    if (b.Sensor_byte != b.Last_sensor_byte) sensor_changed(c);
    b.Last_sensor_byte = b.Sensor_byte;
}

void sensor_changed(Controller& c) {
    BoardState& b = c.board;
    b.Alarmed_at_event = (b.Door_locked_flag == 1 || c.alarm.Alarm_level_flag > 0) ? 1 : 0;
    // The lock deletes the snapshots, and after a welcome its own snapshot
    // goes over the first of them (the count is back at 0): an alarm's are
    // kept in the archive before either.
    if ((b.Last_sensor_byte ^ b.Sensor_byte) == 1 && b.Door_locked_flag == 1) archive_snapshots(c);
    save_snapshot(c);
    locate(c, Regions::alarmed_events_count);
    print_number(c, b.Alarmed_sensor_events);

    b.Changed_bits = static_cast<int16_t>((b.Last_sensor_byte ^ b.Sensor_byte) & 0xFF);
    std::string digits = bits_text(b.Changed_bits);
    clear_field(c, Regions::xor_bits);
    print_text(c, "XOR bit " + digits);

    // Every changed bit is named, in bit order, joined by a blank, so no
    // earlier event is logged again. Only a change of one bit is an event
    // of its own: it alone is counted, deletes the snapshots on locking and
    // is logged for the door and window loops; several at once are only
    // logged during an alarm.
    SensorSet changed = static_cast<SensorSet>(b.Changed_bits);
    Event event = sensor_event(changed, active_sensors(b, changed));
    int single = -1;
    for (int bit = 0; bit < 8; ++bit)
        if (changed == sensor_bit(bit)) single = bit;
    if (single >= 0) {
        bool quiet = event.active == 0;
        if (single == 0 && quiet) delete_snapshots(c);
        if (!quiet && b.Alarmed_at_event == 1) count_alarmed_event(c);
    }
    b.Alarmed_at_event = 0;

    // The event is named whether or not it is logged: the lock and the
    // loops always, motion during an alarm.
    bool loop_or_lock = single >= 0 && Sensor_words[single].kind != SensorKind::motion;
    if (c.alarm.Alarm_level_flag > 0 || loop_or_lock) log_event(c, event);
    else set_event_text(c, event.text);
}

void flip_fake_sensor(Controller& c, int bit) {
    c.board.Fake_sensor_byte = static_cast<int16_t>(c.board.Fake_sensor_byte ^ (1 << bit));
}

void restart_sensor_watch(Controller& c) {
    BoardState& b = c.board;
    for (int bit = 1; bit <= 7; ++bit) b.Seen_flag[bit] = 0;
    b.Last_sensor_byte = 255;
}

void count_alarmed_event(Controller& c) {
    int16_t& n = c.board.Alarmed_sensor_events;
    if (n < INT16_MAX) n = static_cast<int16_t>(n + 1);
}

void clear_alarmed_events(Controller& c) { c.board.Alarmed_sensor_events = 0; }
