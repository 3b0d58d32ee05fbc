// The alarm's record: the alarm's state looked at where it changes, and a
// line for each change in the file beside HOUSE.LOG.
#include <cstdint>

#include "logging/logging.h"
#include "state/controller.h"
#include "vocabulary/alarm_record.h"

namespace {

// The moment now, with its UTC offset.
std::string moment(Controller& c) {
    if (!c.io.clock) return timestamp_text(LocalTime{});
    ClockReading r = c.io.clock->now();
    return timestamp_text({r.year, r.month, r.day, r.hour, r.minute, r.second});
}

// While simulating, the test byte takes the switching in place of the board.
int sirens_on(const Controller& c) {
    return (c.test.Simulate_flag == 1 ? c.board.Test_control_byte : c.board.Control_byte) & Siren_bits;
}

// What the alarm's state is made from, as they stand: the sensor byte
// stands for the flags the sensor step takes from it. The stages reached
// are not among them: a stage is written as it is logged, and only a
// reset, which is always looked at, takes them back.
AlarmFigures figures_of(const Controller& c) {
    const AlarmState& a = c.alarm;
    auto word = [](int16_t w0, int16_t w1, int16_t w2, int16_t w3) {
        return uint64_t{static_cast<uint16_t>(w0)} | uint64_t{static_cast<uint16_t>(w1)} << 16 |
               uint64_t{static_cast<uint16_t>(w2)} << 32 | uint64_t{static_cast<uint16_t>(w3)} << 48;
    };
    AlarmFigures f;
    f.alarm = word(a.Door_step, a.Alarm_level_flag, a.Door_opened_flag, a.Window_sensors_off_flag);
    f.house =
        word(c.board.Sensor_byte, static_cast<int16_t>(sirens_on(c)), c.test.Simulate_flag, c.test.Auto_test_flag);
    return f;
}

// The alarm's state from the controller's; the sensors are the record's own.
AlarmStatus status_now(const Controller& c) {
    const AlarmState& a = c.alarm;
    const BoardState& b = c.board;
    AlarmStatus s;
    s.locked = b.Door_locked_flag == 1;
    s.door_step = a.Door_step;
    s.latched = a.Door_opened_flag == 1;
    s.level = a.Alarm_level_flag;
    s.alarm = alarm_value(sirens_on(c) != 0, s.locked, s.door_step, s.latched, s.level);
    s.loops_given_up = a.Window_sensors_off_flag == 1;
    for (size_t n = 0; n < a.Stage_logged.size(); ++n)
        if (a.Stage_logged[n]) s.stages |= stage_bit(Siren_stages[n]);
    s.test = test_modes(c);
    s.sensors = c.log.Record.now.sensors;
    // Only the openings and the motion detectors raise a level; a siren
    // still on after the house went quiet, or an output test, adds nobody.
    if (alarm_raised(s.alarm) && (s.level > 0 || s.latched))
        for (int n = 1; n < Sensor_count; ++n)
            if (b.*Sensor_flags[n] == 0) s.sensors.add(n);
    return s;
}

// The house's alarm is the alarm while the board is read; simulate I/O
// leaves it as the board last showed it.
void follow_house(AlarmRecordState& r) {
    if (!r.now.test.simulate) r.house = r.now;
}

void write_line(Controller& c, AlarmRecordLine line) {
    AlarmRecordState& r = c.log.Record;
    line.lost = r.lost;
    if (c.io.files && c.io.files->append(Alarm_record_file, record_line(line), true)) r.lost = 0;
    else ++r.lost;
    r.recorded = line.status;
}

// The look itself, once the figures have changed.
[[gnu::noinline]] void look_at_alarm(Controller& c) {
    AlarmRecordState& r = c.log.Record;
    r.now = status_now(c);
    follow_house(r);
    AlarmChange change = AlarmChange::reset;
    if (r.reset != ResetCause::none) {
        AlarmRecordLine line{r.reset_time, {}, AlarmChange::reset, r.now, SirenStage::none, r.reset, 0};
        r.reset = ResetCause::none;
        write_line(c, line);
    } else if (change_between(r.recorded, r.now, change)) {
        write_line(c, {moment(c), {}, change, r.now, SirenStage::none, ResetCause::none, 0});
    } else {
        // A cause forgotten is no line of its own.
        r.recorded.sensors = r.now.sensors;
    }
}

}  // namespace

TestModes test_modes(const Controller& c) { return {c.test.Simulate_flag == 1, c.test.Auto_test_flag == 1}; }

void observe_alarm(Controller& c) {
    AlarmRecordState& r = c.log.Record;
    AlarmFigures figures = figures_of(c);
    if (r.looked && figures == r.figures && r.reset == ResetCause::none) return;  // most looks
    r.figures = figures;
    r.looked = true;
    look_at_alarm(c);
}

void alarm_record_step(Controller& c) {
    // Every change of the cycle has been looked at where it was made: after
    // the alarm step and after each key command.
    AlarmRecordState& r = c.log.Record;
    if (!alarm_raised(r.now.alarm)) r.now.sensors.clear();
    follow_house(r);
}

void record_event(Controller& c, const Event& event) {
    AlarmRecordState& r = c.log.Record;
    if (event.kind == EventKind::reset) {
        // What the reset leaves is known once its caller is done (F9 also
        // lets an entry without clearance go): its line comes then, with the
        // moment it was logged.
        r.reset = event.why;
        r.reset_time = moment(c);
        return;
    }
    if (event.stage == SirenStage::none) return;
    observe_alarm(c);
    AlarmStatus s = r.now;
    s.stages |= stage_bit(event.stage);
    write_line(c, {moment(c),
                   {},
                   event.stage == SirenStage::bell_cycle ? AlarmChange::bell_cycle : AlarmChange::stage,
                   s,
                   event.stage,
                   ResetCause::none,
                   0});
    r.now = s;
    follow_house(r);
}

void restart_alarm_record(Controller& c) {
    AlarmRecordState& r = c.log.Record;
    c.io.files->remove(Alarm_record_file);
    r.lost = 0;
    r.now = status_now(c);
    follow_house(r);
    r.looked = false;
    write_line(c, {moment(c), {}, AlarmChange::new_record, r.now, SirenStage::none, ResetCause::none, 0});
}
