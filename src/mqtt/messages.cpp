// The bridge's payloads: small JSON documents built from the controller's
// state, and the discovery documents that describe them.
#include "mqtt/messages.h"

#include <cctype>
#include <ctime>
#include <functional>
#include <nlohmann/json.hpp>

#include "board/board.h"
#include "schedule/schedule.h"
#include "temperature/temperature.h"

#include "mqtt/alarm_entity.h"
#include "mqtt/health_message.h"
#include "page/cp437.h"
#include "state/controller.h"
#include "version.h"
#include "vocabulary/alarm_record.h"
#include "vocabulary/events.h"
#include "vocabulary/sensors.h"
#include "vocabulary/timestamp.h"

namespace mqtt {
namespace {

// A hub's device class of a sensor. Its binary sensor is on for an
// unlocked door, an open door or window, or motion: the flag at 0, and
// the state's `sensors` true.
const char* device_class(SensorKind kind) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added. Motion leaves the switch and shares the last return, which gives
    // the function a value on every path.
    switch (kind) {
        case SensorKind::lock: return "lock";
        case SensorKind::opening: return "opening";
        case SensorKind::window: return "window";
        case SensorKind::motion: break;
    }
    return "motion";
}

// The outputs as the state document and a hub name them: the eight of the
// control byte in bit order, then the two fans, which are X-10 modules only.
struct OutputKey {
    int bit;  // of the control byte; 0 for a fan
    // Index into the schedule's On_enable and Off_enable, read by fan_on(); 0 in the rows of the
    // control byte, where it is not used.
    int fan;
    // Serves as the member name under `outputs` in the state document, as the entity's object id
    // and inside its value template. Changing one therefore moves the discovery topic and the
    // unique id too.
    const char* key;
    const char* title;
    const char* icon;
};
// A row's position is its bit in State::outputs: state_of() puts the control byte in bits 0 to 7
// and the fans of rows 8 and 9 in bits 8 and 9, and state_json() reads them back by the same
// index.
constexpr OutputKey Output_keys[10] = {
    {Living_light_bit, 0, "living_room_light", "Living room light", "mdi:lightbulb"},
    {Kitchen_light_bit, 0, "kitchen_light", "Kitchen light", "mdi:lightbulb"},
    {Backroom_light_bit, 0, "back_room_light", "Back room light", "mdi:lightbulb"},
    {Bedroom_light_bit, 0, "bed_room_light", "Bed room light", "mdi:lightbulb"},
    {Aux_bit, 0, "aux_alarm", "Aux alarm", "mdi:alarm-light"},
    {Bell_bit, 0, "bell", "Bell", "mdi:bell-ring"},
    {Horn1_bit, 0, "horn_1", "Horn 1", "mdi:bullhorn"},
    {Horn2_bit, 0, "horn_2", "Horn 2", "mdi:bullhorn"},
    {0, Living_fan, "living_room_fan", "Living room fan", "mdi:fan"},
    {0, Attic_fan, "attic_fan", "Attic fan", "mdi:fan"},
};
struct Place {
    const char* key;
    const char* name;
};
// In the order of each set's channel_of_place.
const Place Places_of_set[4] = {
    {"basement", "Basement"}, {"first_floor", "First floor"}, {"second_floor", "Second floor"}, {"outside", "Outside"}};

// One family of temperature sensors, described by pointers to members so that the same loops serve
// both. `avg` and `measured` are indexed by channel, not by place: go through `channel_of_place`
// first.
struct TempSet {
    const char* key;
    const char* name;
    const std::array<int16_t, 5> TemperatureState::*avg;
    const std::array<int16_t, 5> TemperatureState::*measured;
    const std::array<size_t, 4>* channel_of_place;
};
// The row number is part of the index into Places, set * 4 + place: thermistors take bits 0 to 3
// and LM335s bits 4 to 7, so the LM335 of the first floor is 1 * 4 + 1 = 5.
const TempSet Temp_sets[2] = {
    {"thermistor", "thermistor", &TemperatureState::Therm_avg, &TemperatureState::Therm_measured,
     &Therm_channel_of_place},
    {"lm335", "LM335", &TemperatureState::LM335_avg, &TemperatureState::LM335_measured, &LM335_channel_of_place}};

// The discovery record accepts only lines whose first level is this word, so the check in
// discovery.cpp has to change along with it; otherwise recorded topics would no longer be
// recognised and taken back.
const char* const Discovery_root = "homeassistant/";

// While simulating, the test byte takes the switching in place of the board.
int outputs_of(const Controller& c) {
    return c.test.Simulate_flag == 1 ? c.board.Test_control_byte : c.board.Control_byte;
}

// A fan switched on and not off since (both enable flags stand at 1 after
// the schedule is re-armed).
bool fan_on(const Controller& c, int fan) {
    // Both flags are needed: 1 and 1 (just re-armed) is off, 0 and 1 is on, and 0 and 0 is off
    // again.
    return c.schedule.On_enable[static_cast<size_t>(fan)] == 0 && c.schedule.Off_enable[static_cast<size_t>(fan)] == 1;
}

// The eight outputs of the control byte come first in bit order, so the
// byte gives them as they stand.
constexpr bool outputs_in_bit_order() {
    // Row i must carry the bit 1 << i, so row 3 has to hold 8. The static_assert below stops the
    // build if rows are reordered, which would otherwise publish outputs under each other's names.
    for (int i = 0; i < 8; ++i)
        if (Output_keys[i].bit != 1 << i) return false;
    return Output_keys[8].bit == 0 && Output_keys[9].bit == 0;
}
static_assert(outputs_in_bit_order());

// Keeps the order of the SensorOrder. Starting from an array makes an empty order come out as []
// and not as null.
Json names_of(const SensorOrder& order) {
    Json names = Json::array();
    for (int i = 0; i < order.size(); ++i) names.push_back(sensor_name(order[i]));
    return names;
}

// `value` is pasted into the template as an expression: value_json.test gives {{ 'ON' if
// value_json.test else 'OFF' }}. ON and OFF are the payloads a hub's binary sensor expects by
// default, so the documents need not name them.
std::string on_off(const std::string& value) { return "{{ 'ON' if " + value + " else 'OFF' }}"; }

}  // namespace

std::string event_topic(const std::string& prefix) { return prefix + "/event"; }
std::string state_topic(const std::string& prefix) { return prefix + "/state"; }
std::string temperature_topic(const std::string& prefix) { return prefix + "/temperature"; }
std::string status_topic(const std::string& prefix) { return prefix + "/status"; }
std::string dropped_topic(const std::string& prefix) { return prefix + "/dropped"; }
std::string command_topic(const std::string& prefix) { return prefix + "/command"; }

std::string utf8(const std::string& cp437) {
    std::string out;
    out.reserve(cp437.size());
    // The bytes are taken as unsigned char because, where plain char is signed, 0x80 and above
    // would be negative, pass the test below and be copied unconverted.
    for (unsigned char ch : cp437) {
        if (ch < 0x80) out += static_cast<char>(ch);
        else out += cp437_to_utf8(ch);
    }
    return out;
}

// An indent of -1 keeps the document on one line, and false leaves UTF-8 characters unescaped.
// With `replace`, a byte that is not valid UTF-8 becomes U+FFFD; the library's default would throw
// an exception.
std::string json_text(const Json& doc) { return doc.dump(-1, ' ', false, Json::error_handler_t::replace); }

// `bit` is the sensor's number, from 0, and not a mask. It is not range-checked, so callers must
// stay within the table.
const char* sensor_name(int bit) { return Sensor_words[bit].name; }

std::string timestamp(const ClockReading& r, std::time_t now) {
    return timestamp_text({r.year, r.month, r.day, r.hour, r.minute, r.second}, now);
}

std::string timestamp(const std::string& time, const std::string& date) {
    LocalTime t;
    if (!parse_log_moment(time, date, t)) {
        // A log moment that cannot be parsed is stamped with the present local time, so the
        // payload still has a `ts`. struct tm counts years from 1900 and months from 0, so 124 and
        // 0 become 2024 and 1.
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        t = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    }
    return timestamp_text(t);
}

// Splices the member in as text, without parsing: {"a":1} becomes {"ts":"...","a":1}. `json` must
// be an object that starts with its brace and has at least one member, since a comma follows the
// timestamp. json_text() adds the quotes and any escapes.
std::string with_timestamp(const std::string& json, const std::string& ts) {
    return "{\"ts\":" + json_text(ts) + "," + json.substr(1);
}

std::string event_json(const std::string& time, const std::string& date, const Event& event) {
    // The event's mask is unpacked in order of sensor number, which says nothing about which
    // sensor tripped first. An event without sensors gives an empty array.
    Json sensors = Json::array();
    for (int n = 0; n < Sensor_count; ++n)
        if (event.sensors & sensor_bit(n)) sensors.push_back(sensor_name(n));
    return json_text({{"ts", timestamp(time, date)},
                      {"time", utf8(time)},
                      {"date", utf8(date)},
                      {"text", utf8(event.text)},
                      {"kind", kind_name(event.kind)},
                      {"sensors", std::move(sensors)}});
}

State state_of(const Controller& c) {
    const BoardState& b = c.board;
    const AlarmState& a = c.alarm;
    const AlarmRecordState& record = c.log.Record;
    // In a simulation record.now describes the rehearsal, so its alarm and cause go to the
    // rehearsal members, while `alarm` and `alarm_cause` keep coming from record.house. Outside
    // one, the rehearsal reads disarmed with no cause.
    bool rehearsal = record.now.test.simulate;
    // Built as plain bits: the bridge looks every cycle.
    unsigned outputs = static_cast<unsigned>(outputs_of(c) & All_output_bits) |
                       unsigned{fan_on(c, Output_keys[8].fan)} << 8 | unsigned{fan_on(c, Output_keys[9].fan)} << 9;
    // A flag at 0 is the active state, so the bits are inverted here: with only the third flag at
    // 0 the result is 1 << 2 = 4.
    unsigned sensors = 0;
    for (unsigned i = 0; i < 8; ++i) sensors |= unsigned{b.*Sensor_flags[i] == 0} << i;
    // Designated initializers must follow the order in which State declares its members, so a new
    // member goes in the same position in both.
    return State{
        .alarm = record.house.alarm,
        .test = record.now.test.any(),
        .alarm_cause = record.house.sensors,
        .watched = !rehearsal,
        .rehearsal = rehearsal ? record.now.alarm : AlarmValue::disarmed,
        .rehearsal_cause = rehearsal ? record.now.sensors : SensorOrder{},
        .armed = b.Door_locked_flag == 1,
        .alarm_level = a.Alarm_level_flag,
        .outputs = std::bitset<10>(outputs),
        .door_step = a.Door_step,
        .loops_given_up = a.Window_sensors_off_flag == 1,
        .alarmed_events = b.Alarmed_sensor_events,
        .sensors = std::bitset<8>(sensors),
    };
}

// The value templates in each_entity() read these members by name, for example
// value_json.outputs.bell. A member renamed here without its template would leave the hub's entity
// without a value.
std::string state_json(const State& s) {
    Json outputs = Json::object();
    for (size_t i = 0; i < std::size(Output_keys); ++i) outputs[Output_keys[i].key] = bool(s.outputs[i]);
    Json sensors = Json::object();
    for (size_t i = 0; i < 8; ++i) sensors[sensor_name(static_cast<int>(i))] = bool(s.sensors[i]);
    return json_text(
        {{"alarm", panel_state(s.alarm)},
         {"test", s.test},
         {"alarm_cause", names_of(s.alarm_cause)},
         {"watched", s.watched},
         {"rehearsal", {{"alarm", panel_state(s.rehearsal)}, {"alarm_cause", names_of(s.rehearsal_cause)}}},
         {"armed", s.armed},
         {"alarm_level", s.alarm_level},
         {"outputs", std::move(outputs)},
         {"door_step", s.door_step},
         {"loops_given_up", s.loops_given_up},
         {"alarmed_events", s.alarmed_events},
         {"sensors", std::move(sensors)}});
}

std::string state_json(const Controller& c) { return state_json(state_of(c)); }

Places measured_places(const Controller& c) {
    Places places;
    for (size_t set = 0; set < 2; ++set)
        for (size_t place = 0; place < 4; ++place) {
            // Places run in the table's order but readings are stored by channel, so each place is
            // translated first. Its bit is set only when the channel's measured flag is exactly 1.
            size_t channel = (*Temp_sets[set].channel_of_place)[place];
            places[set * 4 + place] = (c.temp.*Temp_sets[set].measured)[channel] == 1;
        }
    return places;
}

std::string temperature_json(const Controller& c) {
    Places measured = measured_places(c);
    Json doc = {{"source", c.temp.Temp_source_flag == 1 ? "lm335" : "thermistor"}};
    for (size_t set = 0; set < 2; ++set) {
        Json places = Json::object();
        for (size_t place = 0; place < 4; ++place) {
            size_t channel = (*Temp_sets[set].channel_of_place)[place];
            // Indexing creates the member as null, and it is filled only for a measured place.
            // Each set thus lists all four places, and one without a reading shows null instead of
            // a meaningless average.
            Json& value = places[Places_of_set[place].key];
            if (measured[set * 4 + place]) value = (c.temp.*Temp_sets[set].avg)[channel];
        }
        doc[Temp_sets[set].key] = std::move(places);
    }
    return json_text(doc);
}

// Characters other than letters and digits become underscores, so a prefix with a slash still
// makes a single topic level: home/ctl-1 gives home_ctl_1. The cast matters because isalnum is
// undefined for negative values.
std::string discovery_node(const std::string& prefix) {
    std::string node;
    for (char ch : prefix) node += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return node;
}

// For the prefix housectl, the alarm level gives homeassistant/sensor/housectl/alarm_level/config.
// plan_discovery() recognises recorded topics by these five levels, and by node and object ids
// made of letters, digits and underscores only.
std::string discovery_topic(const std::string& prefix, const Entity& e) {
    return Discovery_root + e.component + "/" + discovery_node(prefix) + "/" + e.object + "/config";
}

Json entity_document(const std::string& prefix, const Entity& e, Json members) {
    const std::string node = discovery_node(prefix);
    Json doc = {{"name", e.name},
                {"unique_id", node + "_" + e.object},
                {"state_topic", e.state_topic},
                {"value_template", e.value_template}};
    // Assignment by key lets an entity's own member replace one of the common start. What is set
    // after this loop (availability, device and origin) in turn overrides anything the entity
    // gave.
    for (auto& [key, value] : members.items()) doc[key] = std::move(value);
    doc["availability_topic"] = status_topic(prefix);
    doc["payload_available"] = "online";
    doc["payload_not_available"] = "offline";
    // The same identifier in each document of a prefix is what makes the hub gather the entities
    // under one device.
    doc["device"] = {{"identifiers", {node}},
                     {"name", "House controller"},
                     {"manufacturer", House_vendor},
                     {"model", "housectl"},
                     {"sw_version", House_version}};
    doc["origin"] = {{"name", "housectl"}, {"sw_version", House_version}};
    return doc;
}

namespace {

// Every entity of `prefix` given to `take` with what its document has
// after its start, made only when asked for.
template <class Take> void each_entity(const std::string& prefix, Places places, AlarmPanel panel, Take take) {
    // discovery_messages() and discovery_topics() both walk this list, so the topics announced and
    // those taken back come from one source. A new entity belongs here and needs an object id not
    // yet used for its component.
    const std::string state = state_topic(prefix), health = health_topic(prefix);
    using Members = std::function<Json()>;
    // The alarm entities live in a temporary list, so the lambda captures a copy. The sensor and
    // output lambdas further down can hold references because those refer to rows of constant
    // tables.
    for (const AlarmEntity& a : {house_alarm(prefix, panel), rehearsal_alarm(prefix)})
        take(a.entity, Members([a] { return alarm_members(a); }));
    // A hub keeps the last value it got when a template gives nothing, so
    // no cause is a word of its own.
    take({"sensor", "alarm_cause", "Alarm cause", state,
          "{{ value_json.alarm_cause | join(', ') if value_json.alarm_cause else 'none' }}"},
         Members([] {
             return Json{{"icon", "mdi:alarm-light-outline"}};
         }));
    take({"binary_sensor", "test", "Test mode", state, on_off("value_json.test")}, Members([] {
             return Json{{"entity_category", "diagnostic"}, {"icon", "mdi:test-tube"}};
         }));
    // The state class tells the hub that this is a reading, so it keeps long-term statistics of
    // it.
    take({"sensor", "alarm_level", "Alarm level", state, "{{ value_json.alarm_level }}"}, Members([] {
             return Json{{"entity_category", "diagnostic"}, {"state_class", "measurement"}};
         }));
    take({"binary_sensor", "armed", "Armed", state, on_off("value_json.armed")},
         Members([] { return Json::object(); }));
    // The object ids are the flags' names, as the entities were first
    // announced; the state names the sensors.
    for (const SensorWords& s : Sensor_words)
        take({"binary_sensor", s.flag_name, s.title, state, on_off(std::string("value_json.sensors.") + s.name)},
             Members([&s] {
                 return Json{{"device_class", device_class(s.kind)}};
             }));
    for (const OutputKey& o : Output_keys)
        take({"binary_sensor", o.key, o.title, state, on_off(std::string("value_json.outputs.") + o.key)},
             Members([&o] {
                 return Json{{"icon", o.icon}};
             }));
    // Every line of the log, its kind the event's type.
    take({"event", "log", "Log", event_topic(prefix),
          "{{ {'event_type': value_json.kind, 'text': value_json.text, 'sensors': value_json.sensors} | tojson }}"},
         Members([] {
             // The hub accepts only event types listed here. Using kind_name(), as event_json()
             // does, keeps the list and the published `kind` in the same words.
             Json kinds = Json::array();
             for (EventKind k : Event_kinds) kinds.push_back(kind_name(k));
             return Json{{"event_types", std::move(kinds)}, {"icon", "mdi:text-box-outline"}};
         }));
    // The health report: a problem while any device or file is in a fault.
    take({"binary_sensor", "problem", "Problem", health, on_off("value_json.faults > 0")}, Members([] {
             return Json{{"device_class", "problem"}};
         }));
    // The count is the state and the devices become its attributes, both from the one health
    // payload. tojson is needed because the hub parses the attributes template's result as a JSON
    // object.
    take({"sensor", "faults", "Faults", health, "{{ value_json.faults }}"}, Members([health] {
             return Json{{"entity_category", "diagnostic"},
                         {"state_class", "measurement"},
                         {"icon", "mdi:alert-circle-outline"},
                         {"json_attributes_topic", health},
                         {"json_attributes_template", "{{ value_json.devices | tojson }}"}};
         }));
    for (size_t set = 0; set < 2; ++set)
        for (size_t place = 0; place < 4; ++place) {
            // A place whose bit is clear gets no entity. Bit 0 alone would give just
            // thermistor_basement, named "Basement (thermistor)".
            if (!places[set * 4 + place]) continue;
            const TempSet& t = Temp_sets[set];
            const Place& p = Places_of_set[place];
            take({"sensor", std::string(t.key) + "_" + p.key, std::string(p.name) + " (" + t.name + ")",
                  temperature_topic(prefix), std::string("{{ value_json.") + t.key + "." + p.key + " }}"},
                 Members([] {
                     // The degree sign is written as its two UTF-8 bytes. The literal is split
                     // because F is a hex digit, and "\xB0F" would be read as one escape.
                     return Json{{"device_class", "temperature"},
                                 {"state_class", "measurement"},
                                 {"unit_of_measurement",
                                  "\xC2\xB0"
                                  "F"}};
                 }));
        }
}

}  // namespace

// Each document is marked retained, so a hub that subscribes later still receives it. That is also
// why a withdrawn entity needs an empty retained payload, which plan_discovery() adds.
std::vector<Message> discovery_messages(const std::string& prefix, Places places, AlarmPanel panel) {
    std::vector<Message> out;
    each_entity(prefix, places, panel, [&](const Entity& e, const std::function<Json()>& members) {
        out.push_back({discovery_topic(prefix, e), json_text(entity_document(prefix, e, members())), true});
    });
    return out;
}

std::vector<Message> discovery_messages(const std::string& prefix, Places places) {
    return discovery_messages(prefix, places, AlarmPanel::read_only);
}

// Ignores the function that makes the members, so no document is built. plan_discovery() calls
// this with all places set when there is no record, to get the full list of topics that may have
// to be cleared.
std::vector<std::string> discovery_topics(const std::string& prefix, Places places) {
    std::vector<std::string> out;
    each_entity(prefix, places, AlarmPanel::read_only,
                [&](const Entity& e, const std::function<Json()>&) { out.push_back(discovery_topic(prefix, e)); });
    return out;
}

}  // namespace mqtt
