// The discovery record: what a run announces, what it takes back from an
// earlier run or release, and the record's lines while on the way and once
// settled.
#include <gtest/gtest.h>

#include <set>

#include "mqtt/discovery.h"
#include "mqtt/messages.h"

namespace {

const std::string Prefix = "home/ctl";

std::string topic(const char* component, const char* object, const char* node = "home_ctl") {
    return std::string("homeassistant/") + component + "/" + node + "/" + object + "/config";
}

std::vector<mqtt::Message> docs(std::initializer_list<std::string> topics) {
    std::vector<mqtt::Message> out;
    for (const std::string& t : topics) out.push_back({t, "{}", true});
    return out;
}

std::vector<std::string> taken_back(const mqtt::DiscoveryPlan& plan) {
    std::vector<std::string> out;
    for (const mqtt::Message& m : plan.messages) {
        if (!m.payload.empty()) continue;
        EXPECT_TRUE(m.retain) << m.topic;
        out.push_back(m.topic);
    }
    return out;
}

}  // namespace

TEST(MqttDiscoveryRecord, TakesBackWhatTheRecordHoldsAndIsNoLongerAnnounced) {
    const std::string armed = topic("binary_sensor", "armed"), alarm = topic("sensor", "alarm"),
                      old = topic("sensor", "thermistor_basement");
    const std::string other = topic("sensor", "alarm", "second_house");
    // Lines of other prefixes stay; lines that are no discovery topic, or
    // would climb out of it, name nothing.
    const std::string record =
        armed + "\r\n" + old + "\n" + other + "\n" + "not a topic\n" + "homeassistant/sensor/home_ctl/../x/config\n" +
        "homeassistant/light/home_ctl/a/config\n" + "homeassistant/sensor/home_ctl/a/b/config\n" + old + "\n";
    struct Case {
        const char* name;
        std::vector<mqtt::Message> wanted;
        std::vector<std::string> back;
        std::string settled;
    };
    const Case cases[] = {
        {"discovery on", docs({alarm, armed}), {old}, other + "\n" + alarm + "\n" + armed + "\n"},
        {"discovery off", {}, {armed, old}, other + "\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        mqtt::DiscoveryPlan plan = mqtt::plan_discovery(Prefix, k.wanted, &record);
        // The documents go first, then the take-backs.
        ASSERT_EQ(plan.messages.size(), k.wanted.size() + k.back.size());
        for (size_t i = 0; i < k.wanted.size(); ++i) EXPECT_EQ(plan.messages[i].topic, k.wanted[i].topic);
        EXPECT_EQ(taken_back(plan), k.back);
        EXPECT_EQ(plan.settled_record, k.settled);
        // On the way, nothing that may still be retained is forgotten.
        for (const std::string& t : k.back) EXPECT_NE(plan.record.find(t + "\n"), std::string::npos) << t;
        EXPECT_NE(plan.record.find(other + "\n"), std::string::npos);
        EXPECT_EQ(plan.record.find("not a topic"), std::string::npos);
        EXPECT_EQ(plan.record.find(".."), std::string::npos);
    }
}

// No record: a release before it may have announced any document the
// bridge knows; an empty record means nothing is left.
TEST(MqttDiscoveryRecord, WithoutARecordEveryKnownDocumentNotWantedIsTakenBack) {
    std::vector<mqtt::Message> all = mqtt::discovery_messages(Prefix, mqtt::Places().set());
    std::vector<mqtt::Message> wanted = mqtt::discovery_messages(Prefix, mqtt::Places());
    mqtt::DiscoveryPlan plan = mqtt::plan_discovery(Prefix, wanted, nullptr);
    std::vector<std::string> back = taken_back(plan);
    EXPECT_EQ(back.size(), all.size() - wanted.size());
    for (const std::string& t : back)
        EXPECT_TRUE(t.find("/thermistor_") != std::string::npos || t.find("/lm335_") != std::string::npos) << t;

    EXPECT_EQ(mqtt::plan_discovery(Prefix, {}, nullptr).messages.size(), all.size());
    const std::string empty;
    mqtt::DiscoveryPlan nothing = mqtt::plan_discovery(Prefix, {}, &empty);
    EXPECT_TRUE(nothing.messages.empty());
    EXPECT_EQ(nothing.record, "");
    EXPECT_EQ(nothing.settled_record, "");
}
