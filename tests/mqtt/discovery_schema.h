#pragma once
// A discovery document checked field by field, as a home-automation hub
// reads it: the topic's levels, the keys its MQTT integration takes for a
// sensor, a binary sensor and an event and their values, the device and
// the origin, the rules of enum and measurement sensors, the alarm's
// states as the hub's alarm panel names them, no command topic, and every
// value the templates read present in the documents the bridge publishes.
// (tests/mqtt/hub_render.py renders the templates themselves.)
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>

#include "mqtt/health_message.h"
#include "mqtt/messages.h"
#include "version.h"

namespace testschema {

using nlohmann::json;

// The value at `path` (a.b.c) in `doc`, or null.
inline const json* at_path(const json& doc, const std::string& path) {
    const json* v = &doc;
    size_t start = 0;
    while (v && start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        v = v->is_object() && v->contains(key) ? &(*v)[key] : nullptr;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return v;
}

// The hub's alarm-panel states.
inline const std::set<std::string> Panel_states = {
    "disarmed", "armed_home", "armed_away", "armed_night", "armed_vacation", "armed_custom_bypass",
    "pending",  "arming",     "disarming",  "triggered"};

// `payloads`: a document the bridge publishes on each topic it publishes,
// parsed, by topic.
inline void check_document(const std::string& prefix, const std::string& topic, const std::string& payload,
                           const std::map<std::string, json>& payloads) {
    SCOPED_TRACE(topic);
    // What every entity takes, then each component's own.
    static const std::set<std::string> common = {"name",
                                                 "unique_id",
                                                 "state_topic",
                                                 "value_template",
                                                 "availability_topic",
                                                 "payload_available",
                                                 "payload_not_available",
                                                 "device",
                                                 "origin",
                                                 "icon",
                                                 "json_attributes_topic",
                                                 "json_attributes_template",
                                                 "entity_category",
                                                 "device_class"};
    static const std::map<std::string, std::set<std::string>> own = {
        {"sensor", {"options", "state_class", "unit_of_measurement"}},
        {"binary_sensor", {}},
        {"event", {"event_types"}},
    };
    static const std::set<std::string> binary_classes = {"battery",
                                                         "battery_charging",
                                                         "carbon_monoxide",
                                                         "cold",
                                                         "connectivity",
                                                         "door",
                                                         "garage_door",
                                                         "gas",
                                                         "heat",
                                                         "light",
                                                         "lock",
                                                         "moisture",
                                                         "motion",
                                                         "moving",
                                                         "occupancy",
                                                         "opening",
                                                         "plug",
                                                         "power",
                                                         "presence",
                                                         "problem",
                                                         "running",
                                                         "safety",
                                                         "smoke",
                                                         "sound",
                                                         "tamper",
                                                         "update",
                                                         "vibration",
                                                         "window"};

    std::smatch m;
    ASSERT_TRUE(std::regex_match(topic, m,
                                 std::regex("homeassistant/(sensor|binary_sensor|event)/([A-Za-z0-9_]+)/"
                                            "([a-z0-9_]+)/config")));
    const std::string component = m[1], node = m[2], object = m[3];
    EXPECT_EQ(node, mqtt::discovery_node(prefix));

    json d = json::parse(payload, nullptr, false);
    ASSERT_TRUE(d.is_object()) << payload;
    for (const auto& [key, value] : d.items()) {
        EXPECT_TRUE(common.count(key) || own.at(component).count(key)) << "unknown key " << key;
        EXPECT_EQ(key.find("command"), std::string::npos) << key;
    }
    for (const char* key : {"name", "unique_id", "state_topic", "value_template", "availability_topic"}) {
        ASSERT_TRUE(d.contains(key) && d[key].is_string()) << key;
        EXPECT_FALSE(d[key].get<std::string>().empty()) << key;
    }
    EXPECT_EQ(d["unique_id"], node + "_" + object);
    EXPECT_EQ(d["availability_topic"], mqtt::status_topic(prefix));
    EXPECT_EQ(d["payload_available"], "online");
    EXPECT_EQ(d["payload_not_available"], "offline");

    EXPECT_EQ(d["device"], json({{"identifiers", {node}},
                                 {"name", "House controller"},
                                 {"manufacturer", House_vendor},
                                 {"model", "housectl"},
                                 {"sw_version", House_version}}));
    // The origin: its name is required, its version a string.
    EXPECT_EQ(d["origin"], json({{"name", "housectl"}, {"sw_version", House_version}}));

    const std::string device_class = d.value("device_class", "");
    if (component == "binary_sensor" && d.contains("device_class")) {
        EXPECT_TRUE(binary_classes.count(device_class));
    }
    if (component == "sensor" && d.contains("device_class")) {
        EXPECT_TRUE(device_class == "enum" || device_class == "temperature") << device_class;
    }
    if (component == "event") {
        EXPECT_FALSE(d.contains("device_class"));
        ASSERT_TRUE(d["event_types"].is_array());
        EXPECT_FALSE(d["event_types"].empty());
    }
    // Options only with the enum class, never with a state class or a unit;
    // the alarms' options are the panel's states.
    EXPECT_EQ(d.contains("options"), device_class == "enum");
    if (device_class == "enum") {
        ASSERT_TRUE(d["options"].is_array());
        for (const json& o : d["options"]) EXPECT_TRUE(Panel_states.count(o.get<std::string>())) << o;
        EXPECT_FALSE(d.contains("unit_of_measurement"));
        EXPECT_FALSE(d.contains("state_class"));
    }
    if (d.contains("state_class")) {
        EXPECT_EQ(d["state_class"], "measurement");
    }
    if (device_class == "temperature") {
        EXPECT_EQ(d["unit_of_measurement"],
                  "\xC2\xB0"
                  "F");
    }
    if (d.contains("entity_category")) {
        EXPECT_EQ(d["entity_category"], "diagnostic");
    }
    if (d.contains("json_attributes_topic")) {
        EXPECT_EQ(d["json_attributes_topic"], d["state_topic"]);
        EXPECT_TRUE(d.contains("json_attributes_template"));
    }

    // What the templates read is there.
    auto source = payloads.find(d["state_topic"].get<std::string>());
    ASSERT_NE(source, payloads.end()) << d["state_topic"] << " carries nothing";
    std::string templates = d["value_template"].get<std::string>() + " " + d.value("json_attributes_template", "");
    std::regex field(R"(value_json\.([a-z0-9_.]+))");
    int fields = 0;
    for (auto it = std::sregex_iterator(templates.begin(), templates.end(), field); it != std::sregex_iterator();
         ++it, ++fields)
        EXPECT_TRUE(at_path(source->second, (*it)[1])) << (*it)[1] << " is not in " << d["state_topic"];
    EXPECT_GT(fields, 0);
    if (component == "binary_sensor") {
        EXPECT_NE(d["value_template"].get<std::string>().find("'ON'"), std::string::npos);
    }
}

}  // namespace testschema
