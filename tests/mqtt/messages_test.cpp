// The bridge's payloads as a subscriber reads them: the alarm as a hub
// sees it through a rehearsal, the state of a real controller, event
// kinds, time stamps, temperatures that were or were not measured, text
// escaping and the discovery documents.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "board/board.h"
#include "health/publisher.h"
#include "house/house.h"
#include "logging/logging.h"
#include "mqtt/alarm_entity.h"
#include "mqtt/messages.h"
#include "support/workdir.h"

namespace {

constexpr double Noon = 12 * 3600.0;

using Json = nlohmann::ordered_json;

Json parsed(const std::string& text) {
    Json v = Json::parse(text, nullptr, false);
    EXPECT_FALSE(v.is_discarded()) << text;
    return v;
}

std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// What the bridge hands over, without a broker: every logged line, and
// the state whenever it changed.
struct Recorder : Publisher {
    std::vector<std::string> states;
    std::vector<std::string> events;
    std::vector<Event> handed;
    void event_logged(const std::string& time, const std::string& date, const Event& event) override {
        events.push_back(mqtt::event_json(time, date, event));
        handed.push_back(event);
    }
    void cycle_ended(const Controller& c) override {
        std::string s = mqtt::state_json(c);
        if (states.empty() || states.back() != s) states.push_back(s);
    }
    void temperatures_read(const Controller&) override {}
};

// TZ for one test, put back after it.
class LocalZone {
public:
    explicit LocalZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LocalZone() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

}  // namespace

TEST(MqttMessages, AlarmValueOfTheControllersStates) {
    WorkDir dir;
    struct Case {
        const char* name;
        int locked, door_step, opened, level, control_byte;
        int simulate = 0, test_byte = 0;
        const char* alarm;
    };
    const Case cases[] = {
        {"armed and quiet", 1, 0, 0, 0, 0, 0, 0, "armed_away"},
        {"armed, a light on", 1, 0, 0, 0, Living_light_bit | Kitchen_light_bit, 0, 0, "armed_away"},
        {"an opening, the bell not yet on", 1, 0, 0, 1, 0, 0, 0, "pending"},
        {"level 1 with the bell", 1, 0, 0, 1, Bell_bit, 0, 0, "triggered"},
        {"house quiet again, the horns still on", 1, 0, 0, 0, Bell_bit | Horn1_bit | Horn2_bit, 0, 0, "triggered"},
        {"the aux alarm alone", 1, 0, 0, 0, Aux_bit, 0, 0, "triggered"},
        {"unlocked, clearance at 1", 0, 1, 0, 0, 0, 0, 0, "disarming"},
        {"unlocked, clearance at 6", 0, 6, 0, 0, 0, 0, 0, "disarming"},
        {"unlocked, clearance past 6", 0, 7, 0, 0, 0, 0, 0, "disarmed"},
        {"unlocked and welcomed", 0, 10, 0, 0, 0, 0, 0, "disarmed"},
        {"an opening before the OK", 0, 4, 0, 1, 0, 0, 0, "pending"},
        {"a level left standing once disarmed", 0, 10, 0, 1, 0, 0, 0, "disarmed"},
        {"entry without clearance, sirens off after a reset", 0, 14, 1, 0, 0, 0, 0, "pending"},
        {"entry without clearance, sirens on", 0, 14, 1, 3, Bell_bit | Horn1_bit | Horn2_bit, 0, 0, "triggered"},
        // While simulating the test byte takes the switching; the board's
        // byte reads whatever the empty address gives.
        {"simulating, the test bell on", 1, 0, 0, 1, 0, 1, Bell_bit, "triggered"},
        {"simulating, nothing on", 1, 0, 0, 0, 255, 1, 0, "armed_away"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sim::House h(2025, 1, 15, Noon);
        Controller& c = h.controller;
        c.board.Door_locked_flag = static_cast<int16_t>(k.locked);
        c.alarm.Door_step = static_cast<int16_t>(k.door_step);
        c.alarm.Door_opened_flag = static_cast<int16_t>(k.opened);
        c.alarm.Alarm_level_flag = static_cast<int16_t>(k.level);
        c.board.Control_byte = static_cast<int16_t>(k.control_byte);
        c.test.Simulate_flag = static_cast<int16_t>(k.simulate);
        c.board.Test_control_byte = static_cast<int16_t>(k.test_byte);
        observe_alarm(c);
        // The alarm's value in the hub's alarm-panel words.
        EXPECT_STREQ(mqtt::panel_state(c.log.Record.now.alarm), k.alarm);
    }
}

TEST(MqttMessages, StateOfAQuietArmedHouseAndOfATestedBell) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    std::string quiet;
    h.at(8, [&](sim::House& x) { quiet = mqtt::state_json(x.controller); });
    // F6 tests the bell; the kitchen door unlocked and motion in the kitchen.
    h.at(9, [](sim::House& x) {
        x.press("F6");
        x.set_sensors(255 & ~1 & ~64);
    });
    h.run(14);
    EXPECT_EQ(quiet,
              "{\"alarm\":\"armed_away\",\"test\":false,\"alarm_cause\":[],\"watched\":true,\"rehearsal\":{"
              "\"alarm\":\"disarmed\",\"alarm_cause\":[]},\"armed\":true,\"alarm_level\":0,\"outputs\":{"
              "\"living_room_light\":false,\"kitchen_light\":false,\"back_room_light\":false,\"bed_room_light\":false,"
              "\"aux_alarm\":false,\"bell\":false,\"horn_1\":false,\"horn_2\":false,\"living_room_fan\":false,"
              "\"attic_fan\":false},\"door_step\":0,\"loops_given_up\":false,\"alarmed_events\":0,\"sensors\":{"
              "\"kitchen_door\":false,\"downstairs_doors_windows\":false,\"upstairs_windows\":false,"
              "\"upstairs_motion\":false,\"living_room_motion\":false,\"dining_room_motion\":false,"
              "\"kitchen_motion\":false,\"back_room_motion\":false}}");

    // The bell of the output test sounds: triggered, and no sensor is its
    // cause, though the kitchen sees motion. A sensor is true while active.
    Json s = parsed(mqtt::state_json(h.controller));
    EXPECT_EQ(s["alarm"], "triggered");
    EXPECT_TRUE(s["alarm_cause"].empty());
    EXPECT_FALSE(s["armed"].get<bool>());
    EXPECT_TRUE(s["outputs"]["bell"].get<bool>());
    EXPECT_FALSE(s["outputs"]["horn_1"].get<bool>());
    EXPECT_TRUE(s["sensors"]["kitchen_door"].get<bool>());
    EXPECT_TRUE(s["sensors"]["kitchen_motion"].get<bool>());
    EXPECT_FALSE(s["sensors"]["back_room_motion"].get<bool>());
}

// A rehearsal under simulate I/O: the downstairs door opens in the locked
// house, motion joins, both go quiet while the sirens sound, and the
// shutoff resets the house. The rehearsal's alarm goes its way with its
// cause; the house's stays as the board last showed it, unwatched.
TEST(MqttMessages, RehearsalGoesPendingTriggeredWhileTheHouseStaysArmedAway) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    Recorder r;
    h.controller.publisher = &r;
    h.at(5, [](sim::House& x) { x.press("right"); });
    h.at(10, [](sim::House& x) { x.press("alt-2"); });
    h.at(20, [](sim::House& x) { x.press("alt-5"); });
    h.at(40, [](sim::House& x) {
        x.press("alt-2");
        x.press("alt-5");
    });
    h.at(400, [](sim::House& x) { x.press("right"); });
    h.run(405);

    std::vector<std::string> rehearsal, house, watched;
    bool quiet_while_sounding = false;
    for (const std::string& text : r.states) {
        Json s = parsed(text);
        const Json& out = s["outputs"];
        const Json& rh = s["rehearsal"];
        bool siren = out["bell"].get<bool>() || out["horn_1"].get<bool>() || out["horn_2"].get<bool>() ||
                     out["aux_alarm"].get<bool>();
        if (siren) {
            EXPECT_EQ(rh["alarm"], "triggered") << text;
        }
        if (siren && s["alarm_level"] == 0) {
            quiet_while_sounding = true;
            EXPECT_EQ(rh["alarm_cause"], Json({"downstairs_doors_windows", "living_room_motion"})) << text;
        }
        if (rh["alarm"] != "pending" && rh["alarm"] != "triggered") {
            EXPECT_TRUE(rh["alarm_cause"].empty()) << text;
        }
        EXPECT_TRUE(s["alarm_cause"].empty()) << text;
        auto note = [](std::vector<std::string>& seen, const std::string& v) {
            if (seen.empty() || seen.back() != v) seen.push_back(v);
        };
        note(rehearsal, rh["alarm"]);
        note(house, s["alarm"]);
        note(watched, s["watched"].get<bool>() ? "watched" : "not watched");
        // While simulating, everything is a test.
        if (!s["watched"].get<bool>()) {
            EXPECT_TRUE(s["test"].get<bool>()) << text;
        }
    }
    EXPECT_TRUE(quiet_while_sounding);
    EXPECT_EQ(rehearsal,
              (std::vector<std::string>{"disarmed", "armed_away", "pending", "triggered", "armed_away", "disarmed"}));
    EXPECT_EQ(house, std::vector<std::string>{"armed_away"});
    EXPECT_EQ(watched, (std::vector<std::string>{"watched", "not watched", "watched"}));
    Json first = parsed(r.states.front());
    EXPECT_FALSE(first["test"].get<bool>());
    EXPECT_EQ(keys_of(first),
              (std::vector<std::string>{"alarm", "test", "alarm_cause", "watched", "rehearsal", "armed", "alarm_level",
                                        "outputs", "door_step", "loops_given_up", "alarmed_events", "sensors"}));
    EXPECT_EQ(keys_of(first["outputs"]),
              (std::vector<std::string>{"living_room_light", "kitchen_light", "back_room_light", "bed_room_light",
                                        "aux_alarm", "bell", "horn_1", "horn_2", "living_room_fan", "attic_fan"}));

    // The lines of HOUSE.LOG with their kinds and sensors.
    std::map<std::string, std::pair<std::string, Json>> seen;
    for (const std::string& e : r.events) {
        Json v = parsed(e);
        seen[v["text"]] = {v["kind"], v["sensors"]};
        std::string ts = "2025-01-15T" + v["time"].get<std::string>();
        EXPECT_EQ(v["ts"].get<std::string>().substr(0, ts.size()), ts) << e;
        EXPECT_EQ(v["date"], "01-15-2025");
    }
    using Kind = std::pair<std::string, Json>;
    EXPECT_EQ(seen["System in simulate I/O test mode. "], Kind("test", Json::array()));
    EXPECT_EQ(seen["Downstairs door/window OPEN."], Kind("sensor", {"downstairs_doors_windows"}));
    EXPECT_EQ(seen["MOTION in living room."], Kind("sensor", {"living_room_motion"}));
    EXPECT_EQ(seen["Bell + Horn1 + Horn2 activated."], Kind("alarm", Json::array()));
    EXPECT_EQ(seen["System reset."], Kind("reset", Json::array()));
}

// The house's alarm in auto test is the house's: the real sensors and the
// real sirens, watched (with the test flag, for its 10 s shutoff).
TEST(MqttMessages, AutoTestAlarmIsTheHousesOwn) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    Recorder r;
    h.controller.publisher = &r;
    h.at(5, [](sim::House& x) { x.press("left"); });
    h.at(10, [](sim::House& x) { x.set_sensors(0xFB); });  // an upstairs window
    h.run(30);
    std::vector<std::string> house;
    for (const std::string& text : r.states) {
        Json s = parsed(text);
        EXPECT_TRUE(s["watched"].get<bool>());
        EXPECT_EQ(s["rehearsal"]["alarm"], "disarmed");
        if (house.empty() || house.back() != s["alarm"]) house.push_back(s["alarm"]);
        if (s["alarm"] == "triggered") {
            EXPECT_TRUE(s["test"].get<bool>());
            EXPECT_EQ(s["alarm_cause"], Json({"upstairs_windows"}));
        }
    }
    EXPECT_EQ(house, (std::vector<std::string>{"armed_away", "pending", "triggered"}));
}

// Each kind as the hub reads it, and every sensor a line names, in bit
// order (the sensors of every text: tests/vocabulary).
TEST(MqttMessages, EventKindsAndTheirSensors) {
    struct Case {
        const char* text;
        const char* kind;
        std::vector<std::string> sensors;
    };
    const Case cases[] = {
        {"Bell activated.", "alarm", {}},
        {"Cycle bell.", "alarm", {}},
        {"System reset.", "reset", {}},
        {"Kitchen Door UNLOCKED.", "door", {"kitchen_door"}},
        {"Downstairs doors/windows closed.", "sensor", {"downstairs_doors_windows"}},
        {"MOTION in back room.", "sensor", {"back_room_motion"}},
        {"Kitchen Door UNLOCKED. Downstairs door/window OPEN.", "sensor", {"kitchen_door", "downstairs_doors_windows"}},
        {"All lights turned off.   3 cycles", "schedule", {}},
        {"Living rm fan on.", "temperature", {}},
        {"System in auto test mode. ", "test", {}},
        {"12:00 C3 ON", "system", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        Json e = parsed(mqtt::event_json("10:00:00", "01-15-2025", classify(k.text)));
        EXPECT_EQ(keys_of(e), (std::vector<std::string>{"ts", "time", "date", "text", "kind", "sensors"}));
        EXPECT_EQ(e["kind"], k.kind);
        EXPECT_EQ(e["sensors"], Json(k.sensors));
    }
}

// The sensor step hands the bridge the event it built: a window and motion
// in one cycle are one line naming both, and a rehearsal says so.
TEST(MqttMessages, TheBridgeIsHandedTheSensorsOfAMultiSensorLine) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    Recorder r;
    h.controller.publisher = &r;
    h.at(5, [](sim::House& x) { x.press("right"); });
    h.at(10, [](sim::House& x) { x.press("alt-2"); });
    h.at(20, [](sim::House& x) {
        x.press("alt-3");
        x.press("alt-7");
    });
    h.run(25);
    auto joined = std::find_if(r.handed.begin(), r.handed.end(),
                               [](const Event& e) { return e.text == "Upstairs window OPEN. MOTION in kitchen."; });
    ASSERT_NE(joined, r.handed.end());
    EXPECT_EQ(joined->kind, EventKind::sensor);
    EXPECT_EQ(joined->sensors, sensor_bit(2) | sensor_bit(6));
    EXPECT_EQ(joined->active, sensor_bit(2) | sensor_bit(6));
    EXPECT_TRUE(joined->test.simulate);
    EXPECT_FALSE(joined->test.auto_test);
}

TEST(MqttMessages, TimeStampsCarryTheLocalOffset) {
    struct Case {
        const char* zone;
        ClockReading at;
        std::time_t now;  // 0: long past, no hint
        const char* ts;
    };
    // 2026-10-25, 02:30 in Berlin happens twice: at 00:30 UTC (summer
    // time) and at 01:30 UTC (winter time).
    const std::time_t first_0230 = 1792888200, second_0230 = first_0230 + 3600;
    const Case cases[] = {
        {"Europe/Berlin", {2026, 12, 26, 20, 2, 3, 0}, 0, "2026-12-26T20:02:03+01:00"},
        {"Europe/Berlin", {2026, 7, 1, 9, 0, 0, 0}, 0, "2026-07-01T09:00:00+02:00"},
        {"Europe/Berlin", {2026, 10, 25, 2, 30, 0, 0}, first_0230, "2026-10-25T02:30:00+02:00"},
        {"Europe/Berlin", {2026, 10, 25, 2, 30, 0, 0}, second_0230, "2026-10-25T02:30:00+01:00"},
        {"America/New_York", {2025, 1, 15, 0, 0, 59, 0}, 0, "2025-01-15T00:00:59-05:00"},
        {"Asia/Kolkata", {2025, 1, 15, 23, 59, 59, 0}, 0, "2025-01-15T23:59:59+05:30"},
        {"UTC", {2025, 1, 15, 12, 0, 0, 0}, 0, "2025-01-15T12:00:00+00:00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.zone) + " " + k.ts);
        LocalZone zone(k.zone);
        EXPECT_EQ(mqtt::timestamp(k.at, k.now), k.ts);
    }
    LocalZone zone("Europe/Berlin");
    EXPECT_EQ(parsed(mqtt::event_json("20:02:03", "12-26-2026", classify("System reset.")))["ts"],
              "2026-12-26T20:02:03+01:00");
    // Texts that are no time and date give the moment of publishing.
    std::string ts = parsed(mqtt::event_json("20:02", "26.12.2026", classify("System reset.")))["ts"];
    EXPECT_TRUE(std::regex_match(ts, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)"))) << ts;
    EXPECT_EQ(mqtt::with_timestamp("{\"a\":1}", "T"), "{\"ts\":\"T\",\"a\":1}");
}

TEST(MqttMessages, TemperaturesOfBothSets) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    TemperatureState& t = h.controller.temp;
    t.Therm_avg = {0, 55, 68, 71, -4};
    t.LM335_avg = {0, 56, 69, 72, -32768};
    t.Therm_measured = {0, 1, 1, 1, 1};
    t.LM335_measured = {0, 1, 1, 1, 1};
    t.Temp_source_flag = 1;
    // Each place from its own channel: thermistor 1 is the first floor and
    // 2 the basement; LM335 1 is outside and 4 the basement.
    EXPECT_EQ(mqtt::temperature_json(h.controller),
              "{\"source\":\"lm335\",\"thermistor\":{\"basement\":68,\"first_floor\":55,\"second_floor\":71,"
              "\"outside\":-4},\"lm335\":{\"basement\":-32768,\"first_floor\":72,\"second_floor\":69,"
              "\"outside\":56}}");
    // One channel not measured is null, the others keep their values.
    t.Therm_measured[2] = 0;
    t.Temp_source_flag = 0;
    EXPECT_EQ(mqtt::temperature_json(h.controller)
                  .rfind("{\"source\":\"thermistor\",\"thermistor\":{\"basement\":null,"
                         "\"first_floor\":55,",
                         0),
              0u);
    EXPECT_EQ(mqtt::measured_places(h.controller), mqtt::Places(0xFE));
}

// Only what was measured at the last reading has a value: no TEMP.INI
// leaves the thermistors out, a missing or stuck A/D card the LM335 set.
TEST(MqttMessages, TemperaturesNullWhereNotMeasured) {
    struct Case {
        const char* name;
        bool card, stuck;
        const char* lm335;
    };
    const Case cases[] = {
        {"card present", true, false,
         "\"lm335\":{\"basement\":50,\"first_floor\":68,\"second_floor\":72,\"outside\":-4}"},
        {"no card", false, false,
         "\"lm335\":{\"basement\":null,\"first_floor\":null,\"second_floor\":null,\"outside\":null}"},
        {"card stuck", true, true,
         "\"lm335\":{\"basement\":null,\"first_floor\":null,\"second_floor\":null,\"outside\":null}"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorkDir dir;
        sim::House h(2025, 1, 15, Noon);
        if (k.card) h.lm335({-4, 72, 68, 50});
        h.ad_card.stuck = k.stuck;
        h.run(5);
        std::string t = mqtt::temperature_json(h.controller);
        EXPECT_EQ(t, std::string("{\"source\":\"lm335\",\"thermistor\":{\"basement\":null,\"first_floor\":null,"
                                 "\"second_floor\":null,\"outside\":null},") +
                         k.lm335 + "}");
        EXPECT_EQ(mqtt::measured_places(h.controller), mqtt::Places(k.card && !k.stuck ? 0xF0 : 0));
        parsed(t);
    }
}

// A calibrated thermistor whose game-port input reads 0 keeps an old
// slot: not measured, so null, while the others read.
TEST(MqttMessages, ThermistorWhoseInputReadsZeroIsNull) {
    WorkDir dir;
    // Every channel at 70 F: a resistance of 1 leaves only SH_a.
    std::string channel = "1,0," + std::to_string(1 / (70 + 459.69)) + ",0,0,";
    std::ofstream("temp.ini") << channel << channel << channel << channel;
    sim::House h(2025, 1, 15, Noon);
    // Joystick A X, A Y (the basement), B X, B Y.
    h.game_port_counts({500, 0, 500, 500});
    h.run(5);
    std::string t = mqtt::temperature_json(h.controller);
    EXPECT_EQ(t.rfind("{\"source\":\"lm335\",\"thermistor\":{\"basement\":null,\"first_floor\":70,\"second_floor\":70,"
                      "\"outside\":70},",
                      0),
              0u)
        << t;
}

TEST(MqttMessages, EventTextsAreValidJsonStrings) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"Bell activated.", "\"Bell activated.\""},
        {"say \"hi\" \\ back", "\"say \\\"hi\\\" \\\\ back\""},
        {std::string("a\tb\x01\x7f", 5), "\"a\\tb\\u0001\x7f\""},
        // Code page 437: 0x81 is u with diaeresis, 0xB0 a shade block.
        {"\x81\xB0", "\"\xC3\xBC\xE2\x96\x91\""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        std::string e = mqtt::event_json("12:00:05", "01-15-2025", classify(k.text));
        EXPECT_NE(e.find(",\"text\":" + k.json + ","), std::string::npos) << e;
        EXPECT_EQ(parsed(e)["text"], mqtt::utf8(k.text));
    }
}

TEST(MqttMessages, DiscoveryAnnouncesOnlyTheMeasuredPlaces) {
    const std::string prefix = "home/house-1";
    auto topics_of = [&](mqtt::Places places) {
        std::set<std::string> topics;
        for (const mqtt::Message& m : mqtt::discovery_messages(prefix, places)) topics.insert(m.topic);
        return topics;
    };
    // The house's alarm and the rehearsal's, the cause, test, armed, the
    // level, eight sensors, eight outputs and two fans, the log's events,
    // the problem and the faults; then the places measured.
    std::set<std::string> none = topics_of(mqtt::Places());
    EXPECT_EQ(none.size(), 27u);
    EXPECT_EQ(topics_of(mqtt::Places().set()).size(), 35u);
    std::set<std::string> two = topics_of(mqtt::Places(0x11));
    EXPECT_EQ(two.size(), 29u);
    EXPECT_TRUE(two.count("homeassistant/sensor/home_house_1/thermistor_basement/config"));
    EXPECT_TRUE(two.count("homeassistant/sensor/home_house_1/lm335_basement/config"));
    EXPECT_FALSE(two.count("homeassistant/sensor/home_house_1/lm335_outside/config"));
    for (const std::string& t : none) EXPECT_TRUE(two.count(t)) << t;

    std::vector<mqtt::Message> docs = mqtt::discovery_messages(prefix, mqtt::Places().set());
    std::set<std::string> ids;
    for (const mqtt::Message& m : docs) {
        SCOPED_TRACE(m.topic);
        EXPECT_TRUE(m.retain);
        Json d = parsed(m.payload);
        ids.insert(d["unique_id"]);
        bool reads_temperature = d["state_topic"] == "home/house-1/temperature";
        EXPECT_TRUE(reads_temperature || d["state_topic"] == "home/house-1/state" ||
                    d["state_topic"] == "home/house-1/health" || d["state_topic"] == "home/house-1/event");
        EXPECT_EQ(reads_temperature,
                  m.topic.find("/thermistor_") != std::string::npos || m.topic.find("/lm335_") != std::string::npos);
        EXPECT_EQ(d["availability_topic"], "home/house-1/status");
    }
    EXPECT_EQ(ids.size(), docs.size());
}

// With the remote clear on, the house's alarm is the hub's alarm panel on
// the same state: its disarm asks for the code (on a keypad for digits)
// and is sent through the template to the command topic; it offers no
// arming. Every other document is the same as with the setting off.
TEST(MqttMessages, WithTheRemoteClearTheHousesAlarmIsThePanel) {
    const std::string prefix = "home/house-1";
    const std::string sensor = "homeassistant/sensor/home_house_1/alarm/config";
    const std::string panel = "homeassistant/alarm_control_panel/home_house_1/alarm/config";
    auto by_topic = [](const std::vector<mqtt::Message>& docs) {
        std::map<std::string, std::string> out;
        for (const mqtt::Message& m : docs) out[m.topic] = m.payload;
        return out;
    };
    std::map<std::string, std::string> off = by_topic(mqtt::discovery_messages(prefix, mqtt::Places()));
    EXPECT_EQ(by_topic(mqtt::discovery_messages(prefix, mqtt::Places(), mqtt::AlarmPanel::read_only)), off);
    EXPECT_EQ(parsed(off.at(sensor)).value("command_topic", ""), "");
    EXPECT_EQ(mqtt::panel_for_code(""), mqtt::AlarmPanel::read_only);
    EXPECT_EQ(mqtt::panel_for_code("2468"), mqtt::AlarmPanel::keypad);
    EXPECT_EQ(mqtt::panel_for_code("open sesame"), mqtt::AlarmPanel::text);
    for (auto [p, code] :
         {std::pair{mqtt::AlarmPanel::keypad, "REMOTE_CODE"}, std::pair{mqtt::AlarmPanel::text, "REMOTE_CODE_TEXT"}}) {
        SCOPED_TRACE(code);
        std::map<std::string, std::string> on = by_topic(mqtt::discovery_messages(prefix, mqtt::Places(), p));
        ASSERT_EQ(on.count(sensor), 0u);
        ASSERT_EQ(on.size(), off.size());
        for (const auto& [topic, payload] : off) {
            if (topic != sensor) {
                EXPECT_EQ(on.at(topic), payload) << topic;
            }
        }
        Json d = parsed(on.at(panel));
        Json read_only = parsed(off.at(sensor));
        for (const char* same : {"name", "unique_id", "state_topic", "value_template", "availability_topic", "icon",
                                 "json_attributes_topic", "json_attributes_template", "device", "origin"})
            EXPECT_EQ(d[same], read_only[same]) << same;
        EXPECT_EQ(d["command_topic"], "home/house-1/command");
        EXPECT_EQ(d["command_template"], "{\"action\":{{ action | tojson }},\"code\":{{ code | tojson }}}");
        EXPECT_EQ(d["payload_disarm"], "DISARM");
        EXPECT_EQ(d["code"], code);
        EXPECT_EQ(d["code_arm_required"], false);
        EXPECT_EQ(d["code_disarm_required"], true);
        EXPECT_EQ(d["supported_features"], Json::array());
        EXPECT_FALSE(d.contains("options"));
        EXPECT_FALSE(d.contains("device_class"));
    }
}
