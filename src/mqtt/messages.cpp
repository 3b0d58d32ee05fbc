// The bridge's payloads: small JSON documents built from the controller's
// state, and the discovery documents that describe them.
#include "mqtt/messages.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "board/board.h"
#include "schedule/schedule.h"
#include "temperature/temperature.h"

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
// unlocked door, an open door or window, or motion: the flag at 0.
const char* device_class(SensorKind kind) {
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
    int fan;
    const char* key;
    const char* title;
    const char* icon;
};
const OutputKey Output_keys[10] = {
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

struct TempSet {
    const char* key;
    const char* name;
    const std::array<int16_t, 5> TemperatureState::*avg;
    const std::array<int16_t, 5> TemperatureState::*measured;
    const std::array<size_t, 4>* channel_of_place;
};
const TempSet Temp_sets[2] = {
    {"thermistor", "thermistor", &TemperatureState::Therm_avg, &TemperatureState::Therm_measured,
     &Therm_channel_of_place},
    {"lm335", "LM335", &TemperatureState::LM335_avg, &TemperatureState::LM335_measured, &LM335_channel_of_place}};

const char* const Discovery_root = "homeassistant/";

const char* boolean(bool b) { return b ? "true" : "false"; }

// While simulating, the test byte takes the switching in place of the board.
int outputs_of(const Controller& c) {
    return c.test.Simulate_flag == 1 ? c.board.Test_control_byte : c.board.Control_byte;
}

// A fan switched on and not off since (both enable flags stand at 1 after
// the schedule is re-armed).
bool fan_on(const Controller& c, int fan) {
    return c.schedule.On_enable[static_cast<size_t>(fan)] == 0 && c.schedule.Off_enable[static_cast<size_t>(fan)] == 1;
}

}  // namespace

std::string event_topic(const std::string& prefix) { return prefix + "/event"; }
std::string state_topic(const std::string& prefix) { return prefix + "/state"; }
std::string temperature_topic(const std::string& prefix) { return prefix + "/temperature"; }
std::string status_topic(const std::string& prefix) { return prefix + "/status"; }
std::string dropped_topic(const std::string& prefix) { return prefix + "/dropped"; }

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (unsigned char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20 || ch == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", ch);
            out += esc;
        } else if (ch >= 0x80) {
            out += cp437_to_utf8(ch);
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

const char* sensor_name(int bit) { return Sensor_words[bit].name; }

std::string timestamp(const ClockReading& r, std::time_t now) {
    return timestamp_text({r.year, r.month, r.day, r.hour, r.minute, r.second}, now);
}

std::string timestamp(const std::string& time, const std::string& date) {
    LocalTime t;
    if (!parse_log_moment(time, date, t)) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        t = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    }
    return timestamp_text(t);
}

std::string with_timestamp(const std::string& json, const std::string& ts) {
    return "{\"ts\":" + json_string(ts) + "," + json.substr(1);
}

std::string event_json(const std::string& time, const std::string& date, const Event& event) {
    std::string j = "{\"ts\":" + json_string(timestamp(time, date)) + ",\"time\":" + json_string(time) +
                    ",\"date\":" + json_string(date) + ",\"text\":" + json_string(event.text) + ",\"kind\":\"" +
                    kind_name(event.kind) + "\"";
    for (int n = 0; n < Sensor_count; ++n)
        if (event.sensors == sensor_bit(n)) j += std::string(",\"sensor\":\"") + sensor_name(n) + "\"";
    return j + "}";
}

State state_of(const Controller& c) {
    const BoardState& b = c.board;
    const AlarmState& a = c.alarm;
    const AlarmStatus& alarm = c.log.Record.now;
    int on = outputs_of(c);
    std::bitset<10> outputs;
    for (size_t i = 0; i < std::size(Output_keys); ++i) {
        const OutputKey& o = Output_keys[i];
        outputs[i] = o.bit ? (on & o.bit) != 0 : fan_on(c, o.fan);
    }
    std::bitset<8> sensors;
    for (size_t i = 0; i < 8; ++i) sensors[i] = b.*Sensor_flags[i] == 1;
    return State{
        .alarm = alarm.alarm,
        .test = alarm.test.any(),
        .alarm_cause = alarm.sensors,
        .armed = b.Door_locked_flag == 1,
        .alarm_level = a.Alarm_level_flag,
        .outputs = outputs,
        .door_step = a.Door_step,
        .loops_given_up = a.Window_sensors_off_flag == 1,
        .alarmed_events = b.Alarmed_sensor_events,
        .sensors = sensors,
    };
}

std::string state_json(const State& s) {
    std::string j = std::string("{\"alarm\":\"") + alarm_value_name(s.alarm) + "\",\"test\":" + boolean(s.test);
    j += ",\"alarm_cause\":[";
    for (int i = 0; i < s.alarm_cause.size(); ++i)
        j += std::string(i ? "," : "") + "\"" + sensor_name(s.alarm_cause[i]) + "\"";
    j += "],\"armed\":";
    j += boolean(s.armed);
    j += ",\"alarm_level\":" + std::to_string(s.alarm_level);
    j += ",\"outputs\":{";
    for (size_t i = 0; i < std::size(Output_keys); ++i)
        j += std::string(i ? "," : "") + "\"" + Output_keys[i].key + "\":" + boolean(s.outputs[i]);
    j += "},\"door_step\":" + std::to_string(s.door_step);
    j += ",\"loops_given_up\":";
    j += boolean(s.loops_given_up);
    j += ",\"alarmed_events\":" + std::to_string(s.alarmed_events);
    j += ",\"sensors\":{";
    for (size_t i = 0; i < 8; ++i)
        j += std::string(i ? "," : "") + "\"" + Sensor_words[i].flag_name + "\":" + boolean(s.sensors[i]);
    return j + "}}";
}

std::string state_json(const Controller& c) { return state_json(state_of(c)); }

Places measured_places(const Controller& c) {
    Places places;
    for (size_t set = 0; set < 2; ++set)
        for (size_t place = 0; place < 4; ++place) {
            size_t channel = (*Temp_sets[set].channel_of_place)[place];
            places[set * 4 + place] = (c.temp.*Temp_sets[set].measured)[channel] == 1;
        }
    return places;
}

std::string temperature_json(const Controller& c) {
    Places measured = measured_places(c);
    std::string j = "{\"source\":";
    j += c.temp.Temp_source_flag == 1 ? "\"lm335\"" : "\"thermistor\"";
    for (size_t set = 0; set < 2; ++set) {
        j += std::string(",\"") + Temp_sets[set].key + "\":{";
        for (size_t place = 0; place < 4; ++place) {
            if (place > 0) j += ",";
            size_t channel = (*Temp_sets[set].channel_of_place)[place];
            j += std::string("\"") + Places_of_set[place].key + "\":" +
                 (measured[set * 4 + place] ? std::to_string((c.temp.*Temp_sets[set].avg)[channel]) : "null");
        }
        j += "}";
    }
    return j + "}";
}

std::string discovery_node(const std::string& prefix) {
    std::string node;
    for (char ch : prefix) node += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return node;
}

std::vector<Message> discovery_messages(const std::string& prefix, Places places) {
    const std::string node = discovery_node(prefix);
    const std::string state = state_topic(prefix);
    const std::string common = ",\"availability_topic\":" + json_string(status_topic(prefix)) +
                               ",\"payload_available\":\"online\",\"payload_not_available\":\"offline\","
                               "\"device\":{\"identifiers\":[" + json_string(node) +
                               "],\"name\":\"House controller\",\"model\":\"housectl\",\"sw_version\":" +
                               json_string(House_version) + "}}";
    std::vector<Message> out;
    auto add = [&](const char* component, const std::string& object, const std::string& name, const std::string& topic,
                   const std::string& template_text, const std::string& extra) {
        std::string doc = "{\"name\":" + json_string(name) + ",\"unique_id\":" + json_string(node + "_" + object) +
                          ",\"state_topic\":" + json_string(topic) +
                          ",\"value_template\":" + json_string(template_text) + extra + common;
        out.push_back({Discovery_root + std::string(component) + "/" + node + "/" + object + "/config", doc, true});
    };
    auto on_off = [](const std::string& value) { return "{{ 'ON' if " + value + " else 'OFF' }}"; };

    std::string options;
    for (AlarmValue a : Alarm_values) options += std::string(options.empty() ? "" : ",") + "\"" + alarm_value_name(a) + "\"";
    add("sensor", "alarm", "Alarm", state, "{{ value_json.alarm }}",
        ",\"device_class\":\"enum\",\"options\":[" + options + "],\"icon\":\"mdi:shield-home\","
        "\"json_attributes_topic\":" + json_string(state) +
        ",\"json_attributes_template\":" +
        json_string("{{ {'cause': value_json.alarm_cause, 'test': value_json.test} | tojson }}"));
    // A hub keeps the last value it got when a template gives nothing, so
    // no cause is a word of its own.
    add("sensor", "alarm_cause", "Alarm cause", state,
        "{{ value_json.alarm_cause | join(', ') if value_json.alarm_cause else 'none' }}",
        ",\"icon\":\"mdi:alarm-light-outline\"");
    add("binary_sensor", "test", "Test mode", state, on_off("value_json.test"),
        ",\"entity_category\":\"diagnostic\",\"icon\":\"mdi:test-tube\"");
    add("sensor", "alarm_level", "Alarm level", state, "{{ value_json.alarm_level }}",
        ",\"entity_category\":\"diagnostic\"");
    add("binary_sensor", "armed", "Armed", state, on_off("value_json.armed"), "");
    for (const SensorWords& s : Sensor_words)
        add("binary_sensor", s.flag_name, s.title, state,
            std::string("{{ 'OFF' if value_json.sensors.") + s.flag_name + " else 'ON' }}",
            std::string(",\"device_class\":\"") + device_class(s.kind) + "\"");
    for (const OutputKey& o : Output_keys)
        add("binary_sensor", o.key, o.title, state, on_off(std::string("value_json.outputs.") + o.key),
            std::string(",\"icon\":\"") + o.icon + "\"");
    for (size_t set = 0; set < 2; ++set)
        for (size_t place = 0; place < 4; ++place) {
            if (!places[set * 4 + place]) continue;
            const TempSet& t = Temp_sets[set];
            const Place& p = Places_of_set[place];
            add("sensor", std::string(t.key) + "_" + p.key, std::string(p.name) + " (" + t.name + ")",
                temperature_topic(prefix), std::string("{{ value_json.") + t.key + "." + p.key + " }}",
                ",\"device_class\":\"temperature\",\"state_class\":\"measurement\","
                "\"unit_of_measurement\":\"\xC2\xB0" "F\"");
        }
    return out;
}

}  // namespace mqtt
