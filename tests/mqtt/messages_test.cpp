// The bridge's payloads as a subscriber reads them: the state of a real
// controller, temperatures, text escaping and the discovery documents.
#include <gtest/gtest.h>

#include <set>

#include "house/house.h"
#include "mqtt/messages.h"
#include "support/workdir.h"

namespace {

constexpr double Noon = 12 * 3600.0;

}  // namespace

TEST(MqttMessages, StateOfAQuietArmedHouseAndOfATestedBell) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    std::string quiet;
    h.at(8, [&quiet](sim::House& x) { quiet = mqtt::state_json(x.controller); });
    // F6 tests the bell; the kitchen door unlocked and motion in the kitchen.
    h.at(9, [](sim::House& x) {
        x.press("F6");
        x.set_sensors(255 & ~1 & ~64);
    });
    h.run(14);
    EXPECT_EQ(quiet,
              "{\"armed\":true,\"alarm_level\":0,\"outputs\":{\"living_room_light\":false,\"kitchen_light\":false,"
              "\"backroom_light\":false,\"bed_room_light\":false,\"aux_alarm\":false,\"bell\":false,\"horn1\":false,"
              "\"horn2\":false},\"door_step\":0,\"loops_given_up\":false,\"alarmed_events\":0,\"sensors\":{"
              "\"door_locked\":true,\"downstairs_shut\":true,\"upstairs_shut\":true,\"upstairs_clear\":true,"
              "\"living_clear\":true,\"dining_clear\":true,\"kitchen_clear\":true,\"backroom_clear\":true}}");

    std::string s = mqtt::state_json(h.controller);
    EXPECT_NE(s.find("\"armed\":false"), std::string::npos) << s;
    EXPECT_NE(s.find("\"bell\":true,\"horn1\":false"), std::string::npos) << s;
    EXPECT_NE(s.find("\"door_locked\":false"), std::string::npos) << s;
    EXPECT_NE(s.find("\"kitchen_clear\":false,\"backroom_clear\":true"), std::string::npos) << s;
}

TEST(MqttMessages, TemperaturesOfBothSets) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    TemperatureState& t = h.controller.temp;
    t.Therm_avg = {0, 55, 68, 71, -4};
    t.LM335_avg = {0, 56, 69, 72, -32768};
    t.Temp_source_flag = 1;
    // Each place from its own channel: thermistor 1 is the first floor and
    // 2 the basement; LM335 1 is outside and 4 the basement.
    EXPECT_EQ(mqtt::temperature_json(h.controller),
              "{\"source\":\"lm335\",\"thermistor\":{\"basement\":68,\"first_floor\":55,\"second_floor\":71,"
              "\"outside\":-4},\"lm335\":{\"basement\":-32768,\"first_floor\":72,\"second_floor\":69,"
              "\"outside\":56}}");
    t.Temp_source_flag = 0;
    EXPECT_EQ(mqtt::temperature_json(h.controller).rfind("{\"source\":\"thermistor\",", 0), 0u);
}

TEST(MqttMessages, EventTextsAreValidJsonStrings) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"Bell activated.", "\"Bell activated.\""},
        {"say \"hi\" \\ back", "\"say \\\"hi\\\" \\\\ back\""},
        {std::string("a\tb\x01\x7f", 5), "\"a\\u0009b\\u0001\\u007f\""},
        // Code page 437: 0x81 is u with diaeresis, 0xB0 a shade block.
        {"\x81\xB0", "\"\xC3\xBC\xE2\x96\x91\""},
    };
    for (const Case& k : cases) EXPECT_EQ(mqtt::json_string(k.text), k.json) << k.text;
    EXPECT_EQ(mqtt::event_json("12:00:05", "01-15-2025", "System reset."),
              "{\"time\":\"12:00:05\",\"date\":\"01-15-2025\",\"text\":\"System reset.\"}");
}

TEST(MqttMessages, DiscoveryDocumentsOnePerEntityReadingThePrefixTopics) {
    std::vector<mqtt::Message> docs = mqtt::discovery_messages("home/house-1");
    // Alarm level, armed, eight sensors, two sets of four temperatures.
    EXPECT_EQ(docs.size(), 18u);
    std::set<std::string> topics, ids;
    for (const mqtt::Message& m : docs) {
        SCOPED_TRACE(m.topic);
        EXPECT_TRUE(m.retain);
        EXPECT_EQ(m.topic.rfind("homeassistant/", 0), 0u);
        EXPECT_EQ(m.topic.substr(m.topic.size() - 7), "/config");
        topics.insert(m.topic);
        size_t at = m.payload.find("\"unique_id\":\"");
        ASSERT_NE(at, std::string::npos);
        ids.insert(m.payload.substr(at, m.payload.find('"', at + 13) - at));
        bool reads_state = m.payload.find("\"state_topic\":\"home/house-1/state\"") != std::string::npos;
        bool reads_temperature = m.payload.find("\"state_topic\":\"home/house-1/temperature\"") != std::string::npos;
        EXPECT_TRUE(reads_state != reads_temperature);
        EXPECT_NE(m.payload.find("\"availability_topic\":\"home/house-1/status\""), std::string::npos);
        // Topic levels hold no "/" of the prefix.
        EXPECT_NE(m.topic.find("/home_house_1/"), std::string::npos);
    }
    EXPECT_EQ(topics.size(), docs.size());
    EXPECT_EQ(ids.size(), docs.size());
}
