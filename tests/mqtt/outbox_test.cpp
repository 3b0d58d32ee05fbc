// The bridge's queue: bounded, the oldest dropped and counted, and a
// retained topic that lost its message sent again in its newest form.
#include <gtest/gtest.h>

#include "mqtt/outbox.h"

namespace {

std::vector<std::string> drain(mqtt::Outbox& box) {
    std::vector<std::string> out;
    mqtt::Message m;
    while (box.pop(m)) out.push_back(m.topic + "=" + m.payload + (m.retain ? " r" : ""));
    return out;
}

}  // namespace

TEST(MqttOutbox, FullQueueDropsTheOldestAndCountsThem) {
    mqtt::Outbox box(3);
    for (int i = 0; i < 7; ++i) box.push({"e", std::to_string(i), false});
    EXPECT_EQ(box.size(), 3u);
    EXPECT_EQ(box.take_dropped(), 4u);
    EXPECT_EQ(box.take_dropped(), 0u);
    EXPECT_EQ(drain(box), (std::vector<std::string>{"e=4", "e=5", "e=6"}));
    EXPECT_TRUE(box.empty());
}

TEST(MqttOutbox, DroppedRetainedMessageComesBackNewestLast) {
    mqtt::Outbox box(2);
    box.push({"state", "s1", true});
    box.push({"temp", "t1", true});
    box.push({"e", "1", false});      // drops state=s1
    box.push({"e", "2", false});      // drops temp=t1
    box.push({"state", "s2", true});  // drops e=1, not retained
    EXPECT_EQ(box.take_dropped(), 3u);
    // The queue first, in order; then each retained topic that lost a
    // message and has not had its newest form sent since, in that form.
    EXPECT_EQ(drain(box), (std::vector<std::string>{"e=2", "state=s2 r", "temp=t1 r"}));
}

TEST(MqttOutbox, PutBackGoesFirstOrIsDroppedWhenTheQueueFilledMeanwhile) {
    mqtt::Outbox box(2);
    box.push({"e", "1", false});
    box.push({"e", "2", false});
    mqtt::Message m;
    ASSERT_TRUE(box.pop(m));
    box.put_back(m);
    EXPECT_EQ(box.take_dropped(), 0u);
    ASSERT_TRUE(box.pop(m));
    box.push({"e", "3", false});
    box.put_back(m);  // the oldest, and no room: it goes
    EXPECT_EQ(box.take_dropped(), 1u);
    EXPECT_EQ(drain(box), (std::vector<std::string>{"e=2", "e=3"}));
}
