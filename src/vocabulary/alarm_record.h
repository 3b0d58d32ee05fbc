#pragma once
// The alarm as data: its state in the names other programs use, and the
// alarm's record, the file beside HOUSE.LOG with one line per change of
// that state. The controller writes it; the report reads it back.
//
// A line, ended by CR LF:
//   2025-03-15T20:01:05+01:00 alarm alarm=pending level=1
//   sensors=downstairs_doors_windows stage=- stages=- door=unlocked door_step=6
//   clearance=ok latched=no loops=trusted test=- why=-
// (one line in the file): the moment with its UTC offset, the change, then
// the whole state after it as key=value words, and lost=N when the N lines
// before it could not be written. A reader takes the words in any order
// and passes over words it does not know.
#include <cstdint>
#include <string>
#include <string_view>

#include "vocabulary/alarm_timing.h"
#include "vocabulary/events.h"
#include "vocabulary/sensors.h"
#include "vocabulary/timestamp.h"

inline constexpr char Alarm_record_file[] = "alarm-record.log";

// The alarm as a hub shows it (in the record's words; the bridge gives the
// hub its alarm panel's, `armed_away` for `armed`). A siren on is `triggered` whatever else
// holds; an alarm level while the door is watched (locked, or its
// clearance not done), or an entry without clearance, is `pending`;
// otherwise a locked door is `armed`, and an unlocked one `disarming` until
// its clearance sequence is done and `disarmed` after.
enum class AlarmValue : uint8_t { disarmed, disarming, armed, pending, triggered };
inline constexpr AlarmValue Alarm_values[] = {AlarmValue::disarmed, AlarmValue::disarming, AlarmValue::armed,
                                              AlarmValue::pending, AlarmValue::triggered};
const char* alarm_value_name(AlarmValue a);
constexpr AlarmValue alarm_value(bool siren_on, bool locked, int door_step, bool latched, int level) {
    if (siren_on) return AlarmValue::triggered;
    // Past its last watched step an unlocked door is no longer watched: a
    // level left standing then raises nothing.
    bool cleared = !locked && door_step > Door_step_last_watched && !latched;
    if (latched || (level > 0 && !cleared)) return AlarmValue::pending;
    if (locked) return AlarmValue::armed;
    return cleared ? AlarmValue::disarmed : AlarmValue::disarming;
}
// `pending` or `triggered`: the hub is told of an alarm.
constexpr bool alarm_raised(AlarmValue a) { return a == AlarmValue::pending || a == AlarmValue::triggered; }

// Where the door clearance stands: none while the door is locked, counting
// (the steps 1 to 4 and the "OK" still to show), ok (it has shown "OK": an
// opening now raises nothing), or done (the house disarmed unless an entry
// without clearance is latched). `door_step` as it stands between two
// cycles: the step the next cycle shows.
enum class Clearance : uint8_t { none, counting, ok, done };
constexpr Clearance clearance_of(bool locked, int door_step) {
    if (locked) return Clearance::none;
    // The step stands where the next cycle shows it: "OK" has shown once it
    // has passed that step.
    if (door_step <= Door_step_ok) return Clearance::counting;
    return door_step > Door_step_last_watched ? Clearance::done : Clearance::ok;
}
const char* clearance_name(Clearance c);

struct AlarmStatus {
    AlarmValue alarm = AlarmValue::disarmed;
    int level = 0;
    // The sensors that started or joined the alarm in progress, in the
    // order they tripped.
    SensorOrder sensors;
    SirenStageSet stages = 0;  // the siren stages reached since the last reset
    bool locked = false;
    int door_step = 0;
    bool latched = false;  // an entry without clearance, until F9
    bool loops_given_up = false;
    TestModes test;
    Clearance clearance() const { return clearance_of(locked, door_step); }
    // The same in all the record keeps.
    bool same_as(const AlarmStatus& o) const {
        return level == o.level && door_step == o.door_step && locked == o.locked && latched == o.latched &&
               loops_given_up == o.loops_given_up && stages == o.stages && test == o.test && sensors == o.sensors;
    }
};

// What a line of the record says changed.
enum class AlarmChange : uint8_t {
    reset,           // the controller reset itself: `why` says what did it
    new_record,      // the record started anew with the logs (Alt-0)
    locked,          // the kitchen door locked: the house armed
    unlocked,        // unlocked: the clearance begins
    clearance_ok,    // the clearance has shown "OK"
    clearance_done,  // the clearance is done: the house disarmed unless an entry is latched
    clearance,       // the clearance counts again (after a reset with the door unlocked)
    alarm,           // an alarm level raised from none: an alarm begins
    level,           // the level changed otherwise (to 0 once the house is quiet)
    joined,          // more sensors joined the alarm
    latched,         // an entry without clearance latched (or let go)
    loops_given_up,  // the door and window loops no longer trusted
    loops_trusted,   // trusted again: the house was quiet
    stage,           // a siren stage reached (`stage` names it)
    bell_cycle,      // the bell's short cycle once the loops are given up
    test,            // a test mode switched
};
const char* change_name(AlarmChange change);

struct AlarmRecordLine {
    std::string time;  // the moment with its UTC offset
    LocalTime local;   // read back from it
    AlarmChange change = AlarmChange::reset;
    AlarmStatus status;
    SirenStage stage = SirenStage::none;  // of a stage or bell cycle line
    ResetCause why = ResetCause::none;    // of a reset line
    long lost = 0;
};

// The change from `before` to `now` that the record keeps, the most telling
// one when several came at once; false when there is none. The alarm value
// itself is no change (a siren tested with F5..F8 is not the alarm); nor is
// a cause forgotten once its alarm is over.
bool change_between(const AlarmStatus& before, const AlarmStatus& now, AlarmChange& change);

// The line with its CR LF.
std::string record_line(const AlarmRecordLine& line);
// One line without its line end: true with `line` filled, or false with
// `what` saying what is wrong.
bool parse_record_line(std::string_view text, AlarmRecordLine& line, std::string& what);
