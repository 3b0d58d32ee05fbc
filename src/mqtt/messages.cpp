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
constexpr int Siren_bits = Aux_bit | Bell_bit | Horn1_bit | Horn2_bit;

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

bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The sensor bits whose event texts, joined by blanks, make up `text`
// exactly; empty when it is no sensor event.
std::vector<int> sensor_bits_of(const std::string& text) {
    std::vector<int> bits;
    if (!text.empty() && text.back() == ' ') return bits;
    size_t at = 0;
    while (at < text.size()) {
        int found = -1;
        size_t length = 0;
        for (int bit = 0; bit < 8 && found < 0; ++bit)
            for (bool quiet : {true, false}) {
                std::string part = sensor_event_text(bit, quiet);
                if (text.compare(at, part.size(), part) == 0 &&
                    (at + part.size() == text.size() || text[at + part.size()] == ' ')) {
                    found = bit;
                    length = part.size();
                    break;
                }
            }
        if (found < 0) return {};
        bits.push_back(found);
        at += length + 1;
    }
    return bits;
}

bool is_light_event(const std::string& text) {
    for (int i = 0; i < 4; ++i)
        for (const char* end : {" on.", " off."})
            if (text == std::string(Outputs[i].name) + end) return true;
    return false;
}

// Digits of `text` from `at`, or -1.
int digits(const std::string& text, size_t at, size_t count) {
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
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

const char* alarm_name(Alarm a) {
    switch (a) {
    case Alarm::disarmed: return "disarmed";
    case Alarm::disarming: return "disarming";
    case Alarm::armed: return "armed";
    case Alarm::pending: return "pending";
    case Alarm::triggered: return "triggered";
    }
    return "";
}

Alarm alarm_of(const Controller& c) {
    const AlarmState& a = c.alarm;
    if (outputs_of(c) & Siren_bits) return Alarm::triggered;
    bool locked = c.board.Door_locked_flag == 1;
    // Past step 6 of its clearance an unlocked door is no longer watched: a
    // level left standing then raises nothing.
    bool cleared = !locked && a.Door_step > 6 && a.Door_opened_flag == 0;
    if (a.Door_opened_flag == 1 || (a.Alarm_level_flag > 0 && !cleared)) return Alarm::pending;
    if (locked) return Alarm::armed;
    return cleared ? Alarm::disarmed : Alarm::disarming;
}

bool test_mode(const Controller& c) { return c.test.Simulate_flag == 1 || c.test.Auto_test_flag == 1; }

const char* sensor_name(int bit) { return Sensor_list[bit].name; }

void AlarmCause::observe(const Controller& c) {
    Alarm alarm = alarm_of(c);
    if (alarm != Alarm::pending && alarm != Alarm::triggered) {
        bits_.clear();
        return;
    }
    // Only the openings and the motion detectors raise a level; a siren
    // still on after the house went quiet, or an output test, adds nobody.
    if (c.alarm.Alarm_level_flag == 0 && c.alarm.Door_opened_flag == 0) return;
    for (int bit = 1; bit < 8; ++bit) {
        bool tripped = c.board.*Sensor_list[bit].flag == 0;
        bool known = false;
        for (int b : bits_) known = known || b == bit;
        if (tripped && !known) bits_.push_back(bit);
    }
}

std::string timestamp(const ClockReading& r, std::time_t now) {
    std::tm fields{};
    fields.tm_year = r.year - 1900;
    fields.tm_mon = r.month - 1;
    fields.tm_mday = r.day;
    fields.tm_hour = r.hour;
    fields.tm_min = r.minute;
    fields.tm_sec = r.second;
    const std::time_t as_utc = timegm(&fields);
    // The offset that makes the fields a local time: the one in force now
    // if it does (an event is published as it happens, so this settles the
    // repeated hour), else the zone's own reading of them.
    auto reads_as_fields = [&](long offset) {
        std::time_t t = as_utc - offset;
        std::tm local{};
        return localtime_r(&t, &local) && local.tm_gmtoff == offset && local.tm_year == fields.tm_year &&
               local.tm_mon == fields.tm_mon && local.tm_mday == fields.tm_mday && local.tm_hour == fields.tm_hour &&
               local.tm_min == fields.tm_min && local.tm_sec == fields.tm_sec;
    };
    std::tm local{};
    localtime_r(&now, &local);
    long offset = local.tm_gmtoff;
    if (!reads_as_fields(offset)) {
        std::tm guess = fields;
        guess.tm_isdst = -1;
        std::time_t t = std::mktime(&guess);
        offset = t != -1 && localtime_r(&t, &local) ? local.tm_gmtoff : 0;
    }
    long minutes = (offset < 0 ? -offset : offset) / 60;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", r.year, r.month, r.day, r.hour,
                  r.minute, r.second, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

std::string timestamp(const std::string& time, const std::string& date) {
    ClockReading r;
    r.hour = digits(time, 0, 2);
    r.minute = digits(time, 3, 2);
    r.second = digits(time, 6, 2);
    r.month = digits(date, 0, 2);
    r.day = digits(date, 3, 2);
    r.year = digits(date, 6, 4);
    bool fits = time.size() == 8 && date.size() == 10 && r.hour >= 0 && r.hour < 24 && r.minute >= 0 &&
                r.minute < 60 && r.second >= 0 && r.second < 60 && r.month >= 1 && r.month <= 12 && r.day >= 1 &&
                r.day <= 31 && r.year >= 1900;
    if (!fits) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        r = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0};
    }
    return timestamp(r);
}

std::string with_timestamp(const std::string& json, const std::string& ts) {
    return "{\"ts\":" + json_string(ts) + "," + json.substr(1);
}

EventKind event_kind(const std::string& text) {
    if (text == "System reset.") return {"reset", -1};
    if (ends_with(text, " activated.") || text == "Cycle bell.") return {"alarm", -1};
    std::vector<int> bits = sensor_bits_of(text);
    if (bits.size() == 1) return {bits[0] == 0 ? "door" : "sensor", bits[0]};
    if (!bits.empty()) return {"sensor", -1};
    if (is_light_event(text) || starts_with(text, "All lights turned off.") || text == "System OK")
        return {"schedule", -1};
    // The fans are switched by the warmth upstairs.
    if (ends_with(text, " fan on.") || ends_with(text, " fan off.")) return {"temperature", -1};
    if (starts_with(text, "System in ") || starts_with(text, "System out of ")) return {"test", -1};
    return {"system", -1};
}

std::string event_json(const std::string& time, const std::string& date, const std::string& text) {
    EventKind kind = event_kind(text);
    std::string j = "{\"ts\":" + json_string(timestamp(time, date)) + ",\"time\":" + json_string(time) +
                    ",\"date\":" + json_string(date) + ",\"text\":" + json_string(text) + ",\"kind\":\"" + kind.kind +
                    "\"";
    if (kind.sensor >= 0) j += std::string(",\"sensor\":\"") + sensor_name(kind.sensor) + "\"";
    return j + "}";
}

State state_of(const Controller& c, const AlarmCause& cause) {
    const BoardState& b = c.board;
    const AlarmState& a = c.alarm;
    int on = outputs_of(c);
    std::bitset<10> outputs;
    for (size_t i = 0; i < std::size(Output_keys); ++i) {
        const OutputKey& o = Output_keys[i];
        outputs[i] = o.bit ? (on & o.bit) != 0 : fan_on(c, o.fan);
    }
    std::bitset<8> sensors;
    for (size_t i = 0; i < 8; ++i) sensors[i] = b.*Sensor_list[i].flag == 1;
    return State{
        .alarm = alarm_of(c),
        .test = test_mode(c),
        .alarm_cause = cause.sensors(),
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
    std::string j = std::string("{\"alarm\":\"") + alarm_name(s.alarm) + "\",\"test\":" + boolean(s.test);
    j += ",\"alarm_cause\":[";
    for (size_t i = 0; i < s.alarm_cause.size(); ++i)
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
        j += std::string(i ? "," : "") + "\"" + Sensor_list[i].flag_name + "\":" + boolean(s.sensors[i]);
    return j + "}}";
}

std::string state_json(const Controller& c, const AlarmCause& cause) { return state_json(state_of(c, cause)); }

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
    for (Alarm a : Alarm_values) options += std::string(options.empty() ? "" : ",") + "\"" + alarm_name(a) + "\"";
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
    for (const Sensor& s : Sensor_list)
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
