// The bridge's payloads: small JSON documents built from the controller's
// state, and the discovery documents that describe them.
#include "mqtt/messages.h"

#include <cctype>
#include <cstdio>

#include "core/controller.h"
#include "page/cp437.h"

namespace mqtt {
namespace {

struct SensorKey {
    int16_t BoardState::*flag;
    const char* key;   // in the state document; true = the flag's quiet state
    const char* name;  // as a hub shows it
    const char* device_class;
};

// Sensor bits 0..7. A hub's binary sensor is on for an unlocked door, an
// open door or window, or motion: the flag at 0.
const SensorKey Sensor_keys[8] = {
    {&BoardState::Door_locked_flag, "door_locked", "Kitchen door", "lock"},
    {&BoardState::Downstairs_shut_flag, "downstairs_shut", "Downstairs doors and windows", "opening"},
    {&BoardState::Upstairs_shut_flag, "upstairs_shut", "Upstairs windows", "window"},
    {&BoardState::Upstairs_clear_flag, "upstairs_clear", "Motion upstairs", "motion"},
    {&BoardState::Living_clear_flag, "living_clear", "Motion in the living room", "motion"},
    {&BoardState::Dining_clear_flag, "dining_clear", "Motion in the dining room", "motion"},
    {&BoardState::Kitchen_clear_flag, "kitchen_clear", "Motion in the kitchen", "motion"},
    {&BoardState::Backroom_clear_flag, "backroom_clear", "Motion in the back room", "motion"},
};

struct Place {
    const char* key;
    const char* name;
};
// In the order of each set's channel_of_place.
const Place Places[4] = {
    {"basement", "Basement"}, {"first_floor", "First floor"}, {"second_floor", "Second floor"}, {"outside", "Outside"}};

struct TempSet {
    const char* key;
    const char* name;
    const std::array<int16_t, 5> TemperatureState::*avg;
    const std::array<size_t, 4>* channel_of_place;
};
const TempSet Temp_sets[2] = {
    {"thermistor", "thermistor", &TemperatureState::Therm_avg, &Therm_channel_of_place},
    {"lm335", "LM335", &TemperatureState::LM335_avg, &LM335_channel_of_place}};

// "Living room light" -> living_room_light.
std::string key_of(const std::string& name) {
    std::string key;
    for (char ch : name) key += ch == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return key;
}

const char* boolean(bool b) { return b ? "true" : "false"; }

std::string node_of(const std::string& prefix) {
    std::string node;
    for (char ch : prefix) node += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return node;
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

std::string event_json(const std::string& time, const std::string& date, const std::string& text) {
    return "{\"time\":" + json_string(time) + ",\"date\":" + json_string(date) + ",\"text\":" + json_string(text) +
           "}";
}

std::string state_json(const Controller& c) {
    const BoardState& b = c.board;
    const AlarmState& a = c.alarm;
    // While simulating, the test byte takes the switching in place of the board.
    int outputs = c.test.Simulate_flag == 1 ? b.Test_control_byte : b.Control_byte;
    std::string j = "{\"armed\":";
    j += boolean(b.Door_locked_flag == 1);
    j += ",\"alarm_level\":" + std::to_string(a.Alarm_level_flag);
    j += ",\"outputs\":{";
    for (int i = 0; i < 8; ++i) {
        if (i) j += ",";
        j += json_string(key_of(Outputs[i].name)) + ":" + boolean(outputs & Outputs[i].bit);
    }
    j += "},\"door_step\":" + std::to_string(a.Door_step);
    j += ",\"loops_given_up\":";
    j += boolean(a.Window_sensors_off_flag == 1);
    j += ",\"alarmed_events\":" + std::to_string(b.Alarmed_sensor_events);
    j += ",\"sensors\":{";
    for (int i = 0; i < 8; ++i) {
        if (i) j += ",";
        j += std::string("\"") + Sensor_keys[i].key + "\":" + boolean(b.*Sensor_keys[i].flag == 1);
    }
    return j + "}}";
}

std::string temperature_json(const Controller& c) {
    std::string j = "{\"source\":";
    j += c.temp.Temp_source_flag == 1 ? "\"lm335\"" : "\"thermistor\"";
    for (const TempSet& set : Temp_sets) {
        j += std::string(",\"") + set.key + "\":{";
        for (size_t place = 0; place < 4; ++place) {
            if (place > 0) j += ",";
            size_t channel = (*set.channel_of_place)[place];
            j += std::string("\"") + Places[place].key + "\":" + std::to_string((c.temp.*set.avg)[channel]);
        }
        j += "}";
    }
    return j + "}";
}

std::vector<Message> discovery_messages(const std::string& prefix) {
    const std::string node = node_of(prefix);
    const std::string common = ",\"availability_topic\":" + json_string(status_topic(prefix)) +
                               ",\"payload_available\":\"online\",\"payload_not_available\":\"offline\","
                               "\"device\":{\"identifiers\":[" + json_string(node) +
                               "],\"name\":\"House controller\",\"model\":\"housectl\"}}";
    std::vector<Message> out;
    auto add = [&](const std::string& component, const std::string& object, const std::string& name,
                   const std::string& topic, const std::string& template_text, const std::string& extra) {
        std::string doc = "{\"name\":" + json_string(name) + ",\"unique_id\":" + json_string(node + "_" + object) +
                          ",\"state_topic\":" + json_string(topic) +
                          ",\"value_template\":" + json_string(template_text) + extra + common;
        out.push_back({"homeassistant/" + component + "/" + node + "/" + object + "/config", doc, true});
    };

    add("sensor", "alarm_level", "Alarm level", state_topic(prefix), "{{ value_json.alarm_level }}", "");
    add("binary_sensor", "armed", "Armed", state_topic(prefix), "{{ 'ON' if value_json.armed else 'OFF' }}", "");
    for (const SensorKey& s : Sensor_keys)
        add("binary_sensor", s.key, s.name, state_topic(prefix),
            std::string("{{ 'OFF' if value_json.sensors.") + s.key + " else 'ON' }}",
            std::string(",\"device_class\":\"") + s.device_class + "\"");
    for (const TempSet& set : Temp_sets)
        for (const Place& p : Places)
            add("sensor", std::string(set.key) + "_" + p.key, std::string(p.name) + " (" + set.name + ")",
                temperature_topic(prefix), std::string("{{ value_json.") + set.key + "." + p.key + " }}",
                ",\"device_class\":\"temperature\",\"unit_of_measurement\":\"\xC2\xB0" "F\"");
    return out;
}

}  // namespace mqtt
