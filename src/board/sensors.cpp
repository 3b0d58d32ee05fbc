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

const Sensor Sensor_list[8] = {
    {&BoardState::Door_locked_flag, SensorKind::lock, "kitchen_door", "door_locked", "Kitchen door",
     "Kitchen Door is locked.", "Kitchen Door unlocked. ", "Kitchen Door locked.", "Kitchen Door UNLOCKED."},
    {&BoardState::Downstairs_shut_flag, SensorKind::opening, "downstairs_doors_windows", "downstairs_shut",
     "Downstairs doors and windows", "Downstairs doors/windows shut.          ", "Downstairs door/window open at ",
     "Downstairs doors/windows closed.", "Downstairs door/window OPEN."},
    {&BoardState::Upstairs_shut_flag, SensorKind::window, "upstairs_windows", "upstairs_shut", "Upstairs windows",
     "Upstairs windows shut.          ", "Upstairs window open at ", "Upstairs windows closed.",
     "Upstairs window OPEN."},
    {&BoardState::Upstairs_clear_flag, SensorKind::motion, "upstairs_motion", "upstairs_clear", "Motion upstairs",
     "Clear upstairs.             ", "Motion upstairs at ", "Clear upstairs.", "MOTION upstairs."},
    {&BoardState::Living_clear_flag, SensorKind::motion, "living_room_motion", "living_clear",
     "Motion in the living room", "Clear in living room.             ", "Motion in living room at ",
     "Clear in living room.", "MOTION in living room."},
    {&BoardState::Dining_clear_flag, SensorKind::motion, "dining_room_motion", "dining_clear",
     "Motion in the dining room", "Clear in dining room.             ", "Motion in dining room at ",
     "Clear in dining room.", "MOTION in dining room."},
    {&BoardState::Kitchen_clear_flag, SensorKind::motion, "kitchen_motion", "kitchen_clear", "Motion in the kitchen",
     "Clear in kitchen.             ", "Motion in kitchen at ", "Clear in kitchen.", "MOTION in kitchen."},
    {&BoardState::Backroom_clear_flag, SensorKind::motion, "back_room_motion", "backroom_clear",
     "Motion in the back room", "Clear in back room.             ", "Motion in back room at ",
     "Clear in back room.", "MOTION in back room."},
};

namespace {

// The lines that never change, built once into their cells: the header in
// both modes, each sensor's quiet line and the door's unlocked one.
struct FixedLines {
    FixedText header = fixed_text(Regions::house_status, Regions::house_status.colour,
                                  "-------- HOUSE STATUS --------- ");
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

    for (int bit = 0; bit < 8; ++bit) b.*Sensor_list[bit].flag = static_cast<int16_t>((b.Sensor_byte >> bit) & 1);

    for (int bit = 0; bit < 8; ++bit) {
        const Sensor& s = Sensor_list[bit];
        if (b.*s.flag == 1) {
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
    std::string text;
    int single = -1;
    for (int bit = 0; bit < 8; ++bit) {
        if (!((b.Changed_bits >> bit) & 1)) continue;
        const Sensor& s = Sensor_list[bit];
        if (!text.empty()) text += " ";
        text += b.*s.flag == 1 ? s.quiet_event : s.active_event;
        if (b.Changed_bits == 1 << bit) single = bit;
    }
    if (single >= 0) {
        bool quiet = b.*Sensor_list[single].flag == 1;
        if (single == 0 && quiet) delete_snapshots(c);
        if (!quiet && b.Alarmed_at_event == 1) count_alarmed_event(c);
    }
    b.Alarmed_at_event = 0;

    // The event is named whether or not it is logged.
    if (c.alarm.Alarm_level_flag > 0 || (single >= 0 && single <= 2)) log_event(c, text);
    else set_event_text(c, text);
}

const char* sensor_event_text(int bit, bool quiet) {
    return quiet ? Sensor_list[bit].quiet_event : Sensor_list[bit].active_event;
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
