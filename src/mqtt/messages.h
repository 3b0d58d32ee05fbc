#pragma once
// What the bridge publishes, as text: the payloads of the event, state and
// temperature topics, and the discovery documents of home-automation hubs.
#include <bitset>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "mqtt/outbox.h"

struct Controller;
struct ClockReading;

namespace mqtt {

// The topic names under a prefix.
std::string event_topic(const std::string& prefix);
std::string state_topic(const std::string& prefix);
std::string temperature_topic(const std::string& prefix);
std::string status_topic(const std::string& prefix);
std::string dropped_topic(const std::string& prefix);

// A JSON string literal of a text of the controller (code page 437).
std::string json_string(const std::string& text);

// The alarm as a hub shows it. A siren on is `triggered` whatever else
// holds; an alarm level while the door is watched (locked, or its
// clearance not done), or an entry without clearance, is `pending`;
// otherwise a locked door is `armed`, and an unlocked one `disarming` until
// its clearance sequence is done and `disarmed` after.
enum class Alarm { disarmed, disarming, armed, pending, triggered };
constexpr Alarm Alarm_values[] = {Alarm::disarmed, Alarm::disarming, Alarm::armed, Alarm::pending,
                                  Alarm::triggered};
const char* alarm_name(Alarm a);
Alarm alarm_of(const Controller& c);
// Simulate I/O or auto test is on: what happens is a rehearsal.
bool test_mode(const Controller& c);

// The stable name of sensor bit 0..7: kitchen_door, downstairs_doors_windows,
// upstairs_windows, upstairs_motion, living_room_motion, dining_room_motion,
// kitchen_motion, back_room_motion.
const char* sensor_name(int bit);

// The sensors that started or joined the alarm in progress (bits 1..7, in
// the order they were first seen tripped while a level was set); none once
// the alarm is over.
class AlarmCause {
public:
    // At the end of every control cycle.
    void observe(const Controller& c);
    const std::vector<int>& sensors() const { return bits_; }

private:
    std::vector<int> bits_;
};

// Local time with its UTC offset, 2026-12-26T20:02:03+01:00. In the hour
// that the autumn clock change repeats, the offset in force at `now` is
// taken: what is published has just happened.
std::string timestamp(const ClockReading& r, std::time_t now = std::time(nullptr));
// The same from the controller's time (hh:mm:ss) and date (mm-dd-yyyy)
// texts; the wall clock's moment when they are not such texts.
std::string timestamp(const std::string& time, const std::string& date);
// `json`, an object, with "ts" as its first member.
std::string with_timestamp(const std::string& json, const std::string& ts);

// What a logged line is about: alarm, reset, sensor, door, schedule, test,
// system or temperature, and the sensor bit when one sensor is its subject
// (-1 otherwise).
struct EventKind {
    const char* kind;
    int sensor;
};
EventKind event_kind(const std::string& text);

// {"ts":...,"time":"hh:mm:ss","date":"mm-dd-yyyy","text":...,"kind":...}
// and "sensor" where one sensor is the subject.
std::string event_json(const std::string& time, const std::string& date, const std::string& text);
// The state document's fields as values, in the document's order: the
// alarm, test flag and cause, armed, alarm level, the outputs that are on
// (in the document's order, fans included), door step, door and window
// loops given up, alarmed-event count and the eight sensors (bit order).
// The document is written from these alone and the bridge compares them
// to know when it has changed, so a field added here is compared too; the
// one place that reads the controller (state_of) names every member, and
// the compiler warns of one left out.
struct State {
    Alarm alarm;
    bool test;
    std::vector<int> alarm_cause;
    bool armed;
    int16_t alarm_level;
    std::bitset<10> outputs;
    int16_t door_step;
    bool loops_given_up;
    int16_t alarmed_events;
    std::bitset<8> sensors;
    bool operator==(const State&) const = default;
};
State state_of(const Controller& c, const AlarmCause& cause);
// The document, no time stamp.
std::string state_json(const State& s);
std::string state_json(const Controller& c, const AlarmCause& cause);
// Both sets of averages in whole degrees F (null for a place its set did
// not measure at the last reading), and the set the screen shows; no time
// stamp.
std::string temperature_json(const Controller& c);

// The temperatures, as bit set * 4 + place (thermistor then LM335;
// basement, first floor, second floor, outside), that the last reading
// measured.
using Places = std::bitset<8>;
Places measured_places(const Controller& c);

// The retained discovery documents: the alarm, its cause, the test flag,
// armed, the alarm level, the eight sensors, the outputs and fans, and the
// temperatures of `places`, each reading the state or temperature topic
// under `prefix`.
std::vector<Message> discovery_messages(const std::string& prefix, Places places);
// The node level of the discovery topics of `prefix`: its letters and
// digits, every other character an underscore.
std::string discovery_node(const std::string& prefix);

}  // namespace mqtt
