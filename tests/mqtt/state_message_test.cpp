// The state message goes out when, and only when, one of its fields
// changed: each field changed on its own makes exactly that field differ in
// a new message, a cycle with nothing changed sends nothing, and every
// field the message has is among those changed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "logging/logging.h"
#include "house/house.h"
#include "mqtt/bridge.h"
#include "schedule/schedule.h"
#include "support/workdir.h"

namespace {

// The document's leaves by path ("armed", "outputs.bell"), each as text;
// an array is one leaf. The time stamp is left out.
void flatten(const nlohmann::json& v, const std::string& path, std::map<std::string, std::string>& out) {
    if (!v.is_object()) {
        out[path] = v.dump();
        return;
    }
    for (const auto& [key, member] : v.items())
        if (key != "ts") flatten(member, path.empty() ? key : path + "." + key, out);
}

}  // namespace

TEST(MqttStateMessage, GoesOutForEachFieldThatChangesAndOnlyThen) {
    WorkDir work;
    sim::House h{2025, 1, 15, 12 * 3600.0};
    Controller& c = h.controller;
    mqtt::Config config;
    config.host = "broker";
    auto bridge = mqtt::Bridge::stepped(config, h.broker, h.disk);

    // The state messages the broker took since the last call.
    size_t seen = 0;
    auto new_states = [&] {
        std::vector<std::map<std::string, std::string>> out;
        for (; seen < h.transcript.size(); ++seen) {
            const std::string& l = h.transcript[seen];
            const std::string tag = "MQTT retained housectl/state ";
            if (l.compare(sim::Stamp_width, tag.size(), tag) != 0) continue;
            nlohmann::json doc = nlohmann::json::parse(l.substr(sim::Stamp_width + tag.size()), nullptr, false);
            EXPECT_TRUE(doc.is_object()) << l;
            out.emplace_back();
            flatten(doc, "", out.back());
        }
        return out;
    };
    // The alarm's record looks at the alarm as the cycle does, before the
    // bridge is told.
    auto cycle = [&] {
        observe_alarm(c);
        alarm_record_step(c);
        bridge->cycle_ended(c);
        h.clock.advance_to(h.clock.elapsed() + 1);
    };

    // Unlocked, its clearance not begun, every other sensor quiet:
    // disarming.
    for (int bit = 1; bit < 8; ++bit) c.board.*Sensor_flags[bit] = 1;
    cycle();
    std::vector<std::map<std::string, std::string>> states = new_states();
    ASSERT_EQ(states.size(), 1u);
    std::map<std::string, std::string> last = states[0];

    // One after another, each on the state the ones before left; each
    // changes exactly the fields it names. From the aux alarm on, a siren
    // sounds, so the alarm stays triggered whatever else changes, and with
    // no level and the door not opened no tripped sensor joins the cause.
    struct Case {
        std::string what;
        std::function<void()> change;
        std::set<std::string> fields;
    };
    auto output = [&c](int bit, bool on) {
        return [&c, bit, on] {
            c.board.Control_byte = static_cast<int16_t>(on ? c.board.Control_byte | bit : c.board.Control_byte & ~bit);
        };
    };
    std::vector<Case> cases = {
        {"the door opened without clearance", [&] { c.alarm.Door_opened_flag = 1; }, {"alarm"}},
        {"the aux alarm on, the door's mark gone",
         [&] {
             c.alarm.Door_opened_flag = 0;
             output(Aux_bit, true)();
         },
         {"alarm", "outputs.aux_alarm"}},
        {"bell", output(Bell_bit, true), {"outputs.bell"}},
        {"horn 1", output(Horn1_bit, true), {"outputs.horn_1"}},
        {"horn 2", output(Horn2_bit, true), {"outputs.horn_2"}},
        {"living room light", output(Living_light_bit, true), {"outputs.living_room_light"}},
        {"kitchen light", output(Kitchen_light_bit, true), {"outputs.kitchen_light"}},
        {"back room light", output(Backroom_light_bit, true), {"outputs.back_room_light"}},
        {"bed room light", output(Bedroom_light_bit, true), {"outputs.bed_room_light"}},
        // A fan is on from its switching on to its switching off.
        {"living room fan", [&] { c.schedule.Off_enable[Living_fan] = 1; }, {"outputs.living_room_fan"}},
        {"attic fan", [&] { c.schedule.Off_enable[Attic_fan] = 1; }, {"outputs.attic_fan"}},
        // The lock is a sensor too.
        {"locked", [&] { c.board.Door_locked_flag = 1; }, {"armed", "sensors.kitchen_door"}},
        {"door step", [&] { c.alarm.Door_step = 3; }, {"door_step"}},
        {"loops given up", [&] { c.alarm.Window_sensors_off_flag = 1; }, {"loops_given_up"}},
        {"an alarmed event", [&] { c.board.Alarmed_sensor_events = 1; }, {"alarmed_events"}},
        {"auto test", [&] { c.test.Auto_test_flag = 1; }, {"test"}},
    };
    for (int bit = 1; bit < 8; ++bit) {
        const char* name = Sensor_words[bit].name;
        cases.push_back({name, [&c, bit] { c.board.*Sensor_flags[bit] = 0; }, {std::string("sensors.") + name}});
    }
    cases.push_back({"the door opened again, every tripped sensor joins the cause",
                     [&] { c.alarm.Door_opened_flag = 1; },
                     {"alarm_cause"}});
    cases.push_back({"alarm level", [&] { c.alarm.Alarm_level_flag = 1; }, {"alarm_level"}});
    cases.push_back({"the aux alarm off, the bell still on", output(Aux_bit, false), {"outputs.aux_alarm"}});
    // The test byte as the board's, so the outputs stay: the rehearsal has
    // the alarm and its cause, and the house's stays as last read.
    cases.push_back({"simulate I/O on",
                     [&] {
                         c.board.Test_control_byte = c.board.Control_byte;
                         c.test.Simulate_flag = 1;
                     },
                     {"watched", "rehearsal.alarm", "rehearsal.alarm_cause"}});

    std::set<std::string> covered;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.change();
        cycle();
        states = new_states();
        ASSERT_EQ(states.size(), 1u);
        std::set<std::string> changed;
        for (const auto& [path, value] : states[0])
            if (!last.count(path) || last.at(path) != value) changed.insert(path);
        EXPECT_EQ(changed, k.fields);
        covered.insert(k.fields.begin(), k.fields.end());
        last = states[0];
        cycle();
        EXPECT_TRUE(new_states().empty());
    }
    EXPECT_EQ(last["alarm_cause"],
              "[\"downstairs_doors_windows\",\"upstairs_windows\",\"upstairs_motion\",\"living_room_motion\","
              "\"dining_room_motion\",\"kitchen_motion\",\"back_room_motion\"]");

    // A field the message has and no case above changes would go unwatched.
    std::set<std::string> fields;
    for (const auto& [path, value] : last) fields.insert(path);
    EXPECT_EQ(covered, fields);
}
