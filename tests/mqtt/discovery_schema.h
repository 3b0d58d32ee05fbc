#pragma once
// A discovery document checked field by field, as a home-automation hub
// reads it: the topic's levels, the keys the hub requires for a sensor and
// a binary sensor and their values, the device, the rules of enum and
// measurement sensors, no command topic, and every value the templates
// read present in the documents the bridge publishes.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "mqtt/json.h"
#include "mqtt/messages.h"
#include "vocabulary/alarm_record.h"
#include "version.h"

namespace testschema {

// The value at `path` (a.b.c) in `doc`, or null.
inline const testjson::Value* at_path(const testjson::Value& doc, const std::string& path) {
    const testjson::Value* v = &doc;
    size_t start = 0;
    while (v && start <= path.size()) {
        size_t dot = path.find('.', start);
        v = v->find(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return v;
}

// `state` and `temperature`: documents of the two topics the bridge
// publishes, parsed.
inline void check_document(const std::string& prefix, const std::string& topic, const std::string& payload,
                           const testjson::Value& state, const testjson::Value& temperature) {
    SCOPED_TRACE(topic);
    static const std::set<std::string> allowed = {
        "name", "unique_id", "state_topic", "value_template", "availability_topic", "payload_available",
        "payload_not_available", "device", "device_class", "options", "icon", "json_attributes_topic",
        "json_attributes_template", "entity_category", "state_class", "unit_of_measurement"};
    static const std::set<std::string> binary_classes = {
        "battery", "battery_charging", "carbon_monoxide", "cold", "connectivity", "door", "garage_door", "gas",
        "heat", "light", "lock", "moisture", "motion", "moving", "occupancy", "opening", "plug", "power",
        "presence", "problem", "running", "safety", "smoke", "sound", "tamper", "update", "vibration", "window"};

    std::smatch m;
    ASSERT_TRUE(std::regex_match(topic, m, std::regex("homeassistant/(sensor|binary_sensor)/([A-Za-z0-9_]+)/"
                                                      "([a-z0-9_]+)/config")));
    const std::string component = m[1], node = m[2], object = m[3];
    EXPECT_EQ(node, mqtt::discovery_node(prefix));

    std::optional<testjson::Value> parsed = testjson::parse(payload);
    ASSERT_TRUE(parsed && parsed->kind == testjson::Value::object) << payload;
    const testjson::Value& d = *parsed;
    for (const std::string& key : d.keys()) {
        EXPECT_TRUE(allowed.count(key)) << "unknown key " << key;
        EXPECT_EQ(key.find("command"), std::string::npos) << key;
    }
    for (const char* key : {"name", "unique_id", "state_topic", "value_template", "availability_topic"}) {
        EXPECT_EQ(d[key].kind, testjson::Value::string) << key;
        EXPECT_FALSE(d[key].s.empty()) << key;
    }
    EXPECT_EQ(d["unique_id"].s, node + "_" + object);
    EXPECT_EQ(d["availability_topic"].s, mqtt::status_topic(prefix));
    EXPECT_EQ(d["payload_available"].s, "online");
    EXPECT_EQ(d["payload_not_available"].s, "offline");

    const testjson::Value& device = d["device"];
    ASSERT_EQ(device.kind, testjson::Value::object);
    ASSERT_EQ(device["identifiers"].kind, testjson::Value::array);
    ASSERT_EQ(device["identifiers"].items.size(), 1u);
    EXPECT_EQ(device["identifiers"].items[0].s, node);
    EXPECT_EQ(device["name"].s, "House controller");
    EXPECT_EQ(device["model"].s, "housectl");
    EXPECT_EQ(device["sw_version"].s, House_version);

    const std::string& device_class = d["device_class"].s;
    if (component == "binary_sensor" && d.has("device_class")) { EXPECT_TRUE(binary_classes.count(device_class)); }
    if (component == "sensor" && d.has("device_class")) {
        EXPECT_TRUE(device_class == "enum" || device_class == "temperature") << device_class;
    }
    if (device_class == "enum") {
        std::vector<std::string> options;
        for (const testjson::Value& o : d["options"].items) options.push_back(o.s);
        std::vector<std::string> names;
        for (AlarmValue a : Alarm_values) names.push_back(alarm_value_name(a));
        EXPECT_EQ(options, names);
        EXPECT_FALSE(d.has("unit_of_measurement"));
        EXPECT_FALSE(d.has("state_class"));
    }
    if (d.has("state_class")) {
        EXPECT_EQ(d["state_class"].s, "measurement");
        EXPECT_EQ(device_class, "temperature");
    }
    if (device_class == "temperature") { EXPECT_EQ(d["unit_of_measurement"].s, "\xC2\xB0" "F"); }
    if (d.has("entity_category")) { EXPECT_EQ(d["entity_category"].s, "diagnostic"); }
    if (d.has("json_attributes_topic")) {
        EXPECT_EQ(d["json_attributes_topic"].s, mqtt::state_topic(prefix));
        EXPECT_TRUE(d.has("json_attributes_template"));
    }

    // What the templates read is there.
    bool reads_state = d["state_topic"].s == mqtt::state_topic(prefix);
    EXPECT_TRUE(reads_state || d["state_topic"].s == mqtt::temperature_topic(prefix)) << d["state_topic"].s;
    const testjson::Value& source = reads_state ? state : temperature;
    std::string templates = d["value_template"].s + " " + d["json_attributes_template"].s;
    std::regex field(R"(value_json\.([a-z0-9_.]+))");
    int fields = 0;
    for (auto it = std::sregex_iterator(templates.begin(), templates.end(), field); it != std::sregex_iterator();
         ++it, ++fields)
        EXPECT_TRUE(at_path(source, (*it)[1])) << (*it)[1] << " is not in " << d["state_topic"].s;
    EXPECT_GT(fields, 0);
    if (component == "binary_sensor") { EXPECT_NE(d["value_template"].s.find("'ON'"), std::string::npos); }
}

}  // namespace testschema
