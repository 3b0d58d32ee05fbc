#pragma once
// What the bridge publishes, as text: the payloads of the event, state and
// temperature topics, and the discovery documents of home-automation hubs.
// Every document is built as JSON data and written out once.
#include <bitset>
#include <cstdint>
#include <ctime>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "mqtt/outbox.h"
#include "vocabulary/alarm_record.h"
#include "vocabulary/events.h"

struct Controller;
struct ClockReading;

namespace mqtt {

// A JSON document with its members in the order they were put in.
using Json = nlohmann::ordered_json;

// The topic names under a prefix.
std::string event_topic(const std::string& prefix);
std::string state_topic(const std::string& prefix);
std::string temperature_topic(const std::string& prefix);
std::string status_topic(const std::string& prefix);
std::string dropped_topic(const std::string& prefix);
// The one topic the bridge subscribes to, with the remote clear on.
std::string command_topic(const std::string& prefix);

// A text of the controller (code page 437) as UTF-8, what a JSON string holds.
std::string utf8(const std::string& cp437);
// `doc` as compact JSON text. Never throws: the texts put in are UTF-8.
std::string json_text(const Json& doc);

// The stable name of sensor bit 0..7: kitchen_door, downstairs_doors_windows,
// upstairs_windows, upstairs_motion, living_room_motion, dining_room_motion,
// kitchen_motion, back_room_motion. The state's `sensors`, the causes and
// the events all name the sensors so.
const char* sensor_name(int bit);

// Local time with its UTC offset, 2026-12-26T20:02:03+01:00. In the hour
// that the autumn clock change repeats, the offset in force at `now` is
// taken: what is published has just happened.
std::string timestamp(const ClockReading& r, std::time_t now = std::time(nullptr));
// The same from the controller's time (hh:mm:ss) and date (mm-dd-yyyy)
// texts; the wall clock's moment when they are not such texts.
std::string timestamp(const std::string& time, const std::string& date);
// `json`, an object, with "ts" as its first member.
std::string with_timestamp(const std::string& json, const std::string& ts);

// {"ts":...,"time":"hh:mm:ss","date":"mm-dd-yyyy","text":...,"kind":...,
// "sensors":[...]}: the sensors the line names, in bit order ([] for none).
std::string event_json(const std::string& time, const std::string& date, const Event& event);
// The state document's fields as values, in the document's order: the
// house's alarm in the hub's alarm-panel words, the test flag, the house's
// cause, whether the board is watched (false while simulate I/O leaves it
// unread: the house's alarm and cause are then as it last showed them),
// the rehearsal's alarm and cause (disarmed and none while no rehearsal
// runs), armed, alarm level, the outputs that are on (in the document's
// order, fans included), door step, door and window loops given up,
// alarmed-event count and the eight sensors active (bit order). The
// document is written from these alone and the bridge compares them to
// know when it has changed, so a field added here is compared too; the one
// place that reads the controller (state_of) names every member, and the
// compiler warns of one left out.
struct State {
    AlarmValue alarm;
    bool test;
    SensorOrder alarm_cause;
    bool watched;
    AlarmValue rehearsal;
    SensorOrder rehearsal_cause;
    bool armed;
    int16_t alarm_level;
    std::bitset<10> outputs;
    int16_t door_step;
    bool loops_given_up;
    int16_t alarmed_events;
    std::bitset<8> sensors;
    bool operator==(const State&) const = default;
};
State state_of(const Controller& c);
// The document, no time stamp.
std::string state_json(const State& s);
std::string state_json(const Controller& c);
// Both sets of averages in whole degrees F (null for a place its set did
// not measure at the last reading), and the set the screen shows; no time
// stamp.
std::string temperature_json(const Controller& c);

// The temperatures, as bit set * 4 + place (thermistor then LM335;
// basement, first floor, second floor, outside), that the last reading
// measured.
using Places = std::bitset<8>;
Places measured_places(const Controller& c);

// The retained discovery documents: the house's alarm (a read-only sensor
// unless `panel` says otherwise) and the rehearsal's, the cause, the test
// flag, armed, the alarm level, the eight sensors, the outputs and fans,
// the log's events, the problem and fault count of the health report, and
// the temperatures of `places`, each reading a topic under `prefix`; and
// the topics of the read-only ones alone, without building a document
// (what a release without the record may have announced).
enum class AlarmPanel;
std::vector<Message> discovery_messages(const std::string& prefix, Places places, AlarmPanel panel);
std::vector<Message> discovery_messages(const std::string& prefix, Places places);
std::vector<std::string> discovery_topics(const std::string& prefix, Places places);
// The node level of the discovery topics of `prefix`: its letters and
// digits, every other character an underscore.
std::string discovery_node(const std::string& prefix);
// An entity of `prefix`: its component and object make its topic; its
// name, state topic and value template begin its document.
struct Entity {
    std::string component, object, name, state_topic, value_template;
};
std::string discovery_topic(const std::string& prefix, const Entity& e);
// The document: its start, `members`, then the availability, the device
// and the origin that every document of `prefix` ends with.
Json entity_document(const std::string& prefix, const Entity& e, Json members);

}  // namespace mqtt
