// The sensor byte: the eight sensor flags and status lines, and the change
// handler that names, snapshots, counts and logs each change.
#include <array>

#include "console/numtext.h"
#include "core/controller.h"

namespace {

struct SensorInfo {
    int16_t BoardState::*flag;
    const char* quiet_line;   // colour 10
    const char* active_line;  // colour 12 for the door, 28 with the first-seen time for the rest
    const char* quiet_event;
    const char* active_event;
};

const SensorInfo Sensors[8] = {
    {&BoardState::Door_locked_flag, "Kitchen Door is locked.", "Kitchen Door unlocked. ",
     "Kitchen Door locked.", "Kitchen Door UNLOCKED."},
    {&BoardState::Downstairs_shut_flag, "Downstairs doors/windows shut.          ",
     "Downstairs door/window open at ", "Downstairs doors/windows closed.", "Downstairs door/window OPEN."},
    {&BoardState::Upstairs_shut_flag, "Upstairs windows shut.          ", "Upstairs window open at ",
     "Upstairs windows closed.", "Upstairs window OPEN."},
    {&BoardState::Upstairs_clear_flag, "Clear upstairs.             ", "Motion upstairs at ", "Clear upstairs.",
     "MOTION upstairs."},
    {&BoardState::Living_clear_flag, "Clear in living room.             ", "Motion in living room at ",
     "Clear in living room.", "MOTION in living room."},
    {&BoardState::Dining_clear_flag, "Clear in dining room.             ", "Motion in dining room at ",
     "Clear in dining room.", "MOTION in dining room."},
    {&BoardState::Kitchen_clear_flag, "Clear in kitchen.             ", "Motion in kitchen at ",
     "Clear in kitchen.", "MOTION in kitchen."},
    {&BoardState::Backroom_clear_flag, "Clear in back room.             ", "Motion in back room at ",
     "Clear in back room.", "MOTION in back room."},
};

// The lines that never change, built once into their cells: the header in
// both modes, each sensor's quiet line and the door's unlocked one.
struct FixedLines {
    FixedText header = fixed_text(3, 40, 3, "-------- HOUSE STATUS --------- ");
    FixedText fake_header = fixed_text(3, 40, 14, "--- HOUSE STATUS, FAKE INPUT ---");
    FixedText quiet[8];
    FixedText door_unlocked = fixed_text(5, 40, 12, Sensors[0].active_line);
    FixedLines() {
        for (int bit = 0; bit < 8; ++bit) quiet[bit] = fixed_text(5 + bit, 40, 10, Sensors[bit].quiet_line);
    }
};

const FixedLines& lines() {
    static const FixedLines fixed;
    return fixed;
}

// The sensor status line: the byte and the last one, as bits.
FieldCells<std::array<int16_t, 2>>& status_line() {
    static FieldCells<std::array<int16_t, 2>> line{14, 40, 34, 7};
    return line;
}

}  // namespace

void read_sensors(Controller& c) {
    BoardState& b = c.board;
    const FixedLines& fixed = lines();
    put(c, c.test.Simulate_flag == 0 ? fixed.header : fixed.fake_header);
    set_colour(c, 7);

    if (c.test.Simulate_flag == 0) b.Sensor_byte = c.io.ports->in(static_cast<uint16_t>(b.Board_port + 1));
    else b.Sensor_byte = static_cast<int16_t>(b.Fake_sensor_byte & 0xFF);

    for (int bit = 0; bit < 8; ++bit) b.*Sensors[bit].flag = static_cast<int16_t>((b.Sensor_byte >> bit) & 1);

    for (int bit = 0; bit < 8; ++bit) {
        const SensorInfo& s = Sensors[bit];
        int row = 5 + bit;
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
            put(c, row, 40, 28, s.active_line);
            print_text(c, b.First_seen_time[bit]);
        }
        set_colour(c, 7);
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
    save_snapshot(c);
    locate(c, 16, 62);
    print_number(c, b.Alarmed_sensor_events);

    b.Changed_bits = static_cast<int16_t>((b.Last_sensor_byte ^ b.Sensor_byte) & 0xFF);
    std::string digits = bits_text(b.Changed_bits);
    locate(c, 15, 40);
    print_blanks(c, 27);
    locate(c, 15, 40);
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
        const SensorInfo& s = Sensors[bit];
        if (!text.empty()) text += " ";
        text += b.*s.flag == 1 ? s.quiet_event : s.active_event;
        if (b.Changed_bits == 1 << bit) single = bit;
    }
    if (single >= 0) {
        bool quiet = b.*Sensors[single].flag == 1;
        if (single == 0 && quiet) delete_snapshots(c);
        if (!quiet && b.Alarmed_at_event == 1) count_alarmed_event(c);
    }
    b.Alarmed_at_event = 0;

    // The event is named whether or not it is logged.
    if (c.alarm.Alarm_level_flag > 0 || (single >= 0 && single <= 2)) log_event(c, text);
    else set_event_text(c, text);
}

const char* sensor_event_text(int bit, bool quiet) {
    return quiet ? Sensors[bit].quiet_event : Sensors[bit].active_event;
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
