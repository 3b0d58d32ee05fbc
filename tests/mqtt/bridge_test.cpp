// The bridge against a real broker: a simulated house through an alarm,
// the broker away at start and in the middle, the queue's bound, TLS with
// a login, discovery and the goodbye.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "house/house.h"
#include "mqtt/bridge.h"
#include "mqtt/messages.h"
#include "mqtt/broker.h"
#include "support/workdir.h"

namespace {

using testbroker::Broker;
using testbroker::Subscriber;

constexpr double Noon = 12 * 3600.0;

mqtt::Config config_for(const Broker& b) {
    mqtt::Config c;
    c.tls = b.tls();
    c.host = b.tls() ? "localhost" : "127.0.0.1";
    c.port = b.port();
    if (b.tls()) {
        c.user = Broker::User;
        c.password = Broker::Password;
        c.ca_file = b.ca();
    }
    return c;
}

// The system log as the bridge's thread writes it.
class LogLines : public SystemLog {
public:
    void write(LogSeverity severity, const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back((severity == LogSeverity::warning  ? "warning "
                          : severity == LogSeverity::notice ? "notice "
                                                            : "other ") +
                         text);
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

std::unique_ptr<mqtt::Bridge> start(const mqtt::Config& c, size_t capacity = mqtt::Bridge::Default_capacity,
                                    SystemLog* log = nullptr) {
    std::string error;
    auto bridge = mqtt::Bridge::start(c, error, capacity, log);
    EXPECT_TRUE(bridge) << error;
    return bridge;
}

std::string event(int i) { return mqtt::event_json("10:00:00", "01-15-2025", "event " + std::to_string(i)); }

class MqttBridge : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = testbroker::missing(false);
        if (!why.empty()) GTEST_SKIP() << why;
    }
    WorkDir dir;
};

}  // namespace

TEST_F(MqttBridge, AlarmOfASimulatedHouse) {
    Broker broker(dir.path() + "/broker", false);
    Subscriber sub(broker, "housectl/#");
    auto bridge = start(config_for(broker));
    ASSERT_TRUE(Subscriber::wait([&] { return bridge->connected(); }, 10));

    sim::House h(2025, 1, 15, Noon);
    h.controller.publisher = bridge.get();
    // The downstairs door opened in the armed house and shut again after
    // a minute and a half; no motion, so the alarm shuts itself off.
    h.at(10, [](sim::House& x) { x.set_sensors(255 & ~2); });
    h.at(100, [](sim::House& x) { x.set_sensors(255); });
    h.run(500);

    std::vector<std::string> logged = testbroker::logged_events();
    ASSERT_GE(logged.size(), 5u);
    ASSERT_TRUE(Subscriber::wait([&] { return sub.payloads("housectl/event").size() >= logged.size(); }, 10));
    EXPECT_EQ(sub.payloads("housectl/event"), logged);

    // The state follows the alarm: armed and quiet, the bell, the loops
    // given up after a minute, and quiet again after the reset.
    std::string final_state = mqtt::state_json(h.controller);
    ASSERT_TRUE(Subscriber::wait([&] {
        auto s = sub.payloads("housectl/state");
        return !s.empty() && s.back() == final_state;
    }, 10));
    std::vector<std::string> states = sub.payloads("housectl/state");
    auto first_with = [&](const std::vector<std::string>& parts, size_t from) {
        for (size_t i = from; i < states.size(); ++i) {
            bool all = true;
            for (const std::string& p : parts) all = all && states[i].find(p) != std::string::npos;
            if (all) return i;
        }
        return states.size();
    };
    size_t quiet = first_with({"\"armed\":true", "\"alarm_level\":0", "\"bell\":false"}, 0);
    size_t bell = first_with({"\"alarm_level\":1", "\"bell\":true", "\"downstairs_shut\":false"}, quiet);
    size_t given_up = first_with({"\"alarm_level\":1", "\"loops_given_up\":true"}, bell);
    size_t reset = first_with({"\"alarm_level\":0", "\"bell\":false", "\"loops_given_up\":false"}, given_up);
    EXPECT_EQ(quiet, 0u);
    EXPECT_LT(bell, states.size());
    EXPECT_LT(given_up, states.size());
    EXPECT_LT(reset, states.size());
    EXPECT_EQ(reset, states.size() - 1) << states.back();
    // A state only when it changed.
    for (size_t i = 1; i < states.size(); ++i) EXPECT_NE(states[i], states[i - 1]);

    // A subscriber that comes later finds the last state and the status.
    Subscriber late(broker, "housectl/#");
    ASSERT_TRUE(Subscriber::wait([&] { return late.payloads("housectl/state").size() == 1; }, 5));
    EXPECT_EQ(late.payloads("housectl/state")[0], states.back());
    EXPECT_EQ(late.payloads("housectl/status"), std::vector<std::string>{"online"});
    for (const testbroker::Received& r : late.messages()) EXPECT_TRUE(r.retain) << r.topic;

    // The goodbye: "offline", retained.
    bridge.reset();
    ASSERT_TRUE(sub.wait_for("housectl/status", "offline", 5));
    EXPECT_EQ(sub.payloads("housectl/status"), (std::vector<std::string>{"online", "offline"}));
}

TEST_F(MqttBridge, BrokerAwayAtStartOrInTheMiddleCostsOnlyTheQueueBound) {
    Broker broker(dir.path() + "/broker", false);
    broker.stop();
    // Down at start: the bridge takes messages all the same, and the
    // system log hears of it once however often it is tried.
    LogLines log;
    auto bridge = start(config_for(broker), 4, &log);
    bridge->event_logged("09:00:00", "01-15-2025", "before the broker");
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // three attempts
    broker.start();
    Subscriber sub(broker, "housectl/#");
    ASSERT_TRUE(sub.wait_for("housectl/event", mqtt::event_json("09:00:00", "01-15-2025", "before the broker"), 20));
    const std::string name = "MQTT broker 127.0.0.1:" + std::to_string(broker.port()) + ": ";
    const std::string away = "unreachable (Connection refused)";
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"warning " + name + away,
                                                     "notice " + name + "ok again (" + away + ")"}));

    // Away in the middle: a state and ten events while it is gone, four
    // kept.
    broker.stop();
    ASSERT_TRUE(Subscriber::wait([&] { return !bridge->connected(); }, 10));
    bridge->send({"housectl/state", "{\"s\":1}", true});
    for (int i = 0; i < 10; ++i) bridge->send({"housectl/event", event(i), false});
    broker.start();
    ASSERT_TRUE(sub.wait_for("housectl/state", "{\"s\":1}", 30));

    std::vector<std::string> seen;
    bool after_outage = false;
    for (const testbroker::Received& r : sub.messages()) {
        if (r.topic == "housectl/dropped") after_outage = true;
        if (after_outage && r.topic != "housectl/status") seen.push_back(r.topic + " " + r.payload);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"housectl/dropped 7", "housectl/event " + event(6),
                                              "housectl/event " + event(7), "housectl/event " + event(8),
                                              "housectl/event " + event(9), "housectl/state {\"s\":1}"}));
    EXPECT_EQ(sub.payloads("housectl/status").back(), "online");
}

// Temperatures: start-up's first reading and every reading of the
// temperature step go out; then values set here, the newest retained.
TEST_F(MqttBridge, TemperaturesAfterEachReadingTheNewestRetained) {
    Broker broker(dir.path() + "/broker", false);
    Subscriber sub(broker, "housectl/temperature");
    auto bridge = start(config_for(broker));
    sim::House h(2025, 1, 15, Noon);
    h.controller.publisher = bridge.get();
    h.run(3600);
    std::string read = mqtt::temperature_json(h.controller);
    ASSERT_TRUE(Subscriber::wait([&] {
        auto t = sub.payloads("housectl/temperature");
        return !t.empty() && t.back() == read;
    }, 10));
    EXPECT_GE(sub.payloads("housectl/temperature").size(), 2u);

    TemperatureState& t = h.controller.temp;
    t.Therm_avg = {0, 50, 60, 70, 20};
    t.LM335_avg = {0, 51, 61, 71, 21};
    publish_temperatures(h.controller);
    std::string first = mqtt::temperature_json(h.controller);
    t.LM335_avg[4] = -3;
    publish_temperatures(h.controller);
    std::string second = mqtt::temperature_json(h.controller);
    ASSERT_NE(first, second);
    ASSERT_TRUE(sub.wait_for("housectl/temperature", second, 10));
    std::vector<std::string> got = sub.payloads("housectl/temperature");
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], first);

    Subscriber late(broker, "housectl/temperature");
    ASSERT_TRUE(late.wait_for("housectl/temperature", second, 5));
    EXPECT_EQ(late.payloads("housectl/temperature").size(), 1u);
}

TEST_F(MqttBridge, DiscoveryDocumentsRetainedOnConnection) {
    Broker broker(dir.path() + "/broker", false);
    mqtt::Config c = config_for(broker);
    c.prefix = "home/ctl";
    c.discovery = true;
    auto bridge = start(c);
    ASSERT_TRUE(Subscriber::wait([&] { return bridge->connected(); }, 10));
    Subscriber sub(broker, "homeassistant/#");
    std::vector<mqtt::Message> expected = mqtt::discovery_messages("home/ctl");
    ASSERT_TRUE(Subscriber::wait([&] { return sub.messages().size() >= expected.size(); }, 10));
    std::vector<testbroker::Received> got = sub.messages();
    ASSERT_EQ(got.size(), expected.size());
    for (const mqtt::Message& m : expected) {
        bool found = false;
        for (const testbroker::Received& r : got) found = found || (r.topic == m.topic && r.payload == m.payload && r.retain);
        EXPECT_TRUE(found) << m.topic;
    }
}

TEST_F(MqttBridge, TlsWithALoginAndWhatItRefuses) {
    std::string why = testbroker::missing(true);
    if (!why.empty()) GTEST_SKIP() << why;
    Broker broker(dir.path() + "/broker", true);
    Subscriber sub(broker, "housectl/#");
    struct Case {
        const char* name;
        std::function<void(mqtt::Config&)> change;
        bool delivered;
        const char* logged;  // the broker's state in the system log, if any
    };
    const Case cases[] = {
        {"good login", [](mqtt::Config&) {}, true, nullptr},
        {"wrong password", [](mqtt::Config& c) { c.password = "guess"; }, false, "not authorised"},
        {"no login", [](mqtt::Config& c) { c.user.clear(); c.password.clear(); }, false, "not authorised"},
        {"certificate not trusted", [](mqtt::Config& c) { c.ca_file.clear(); }, false, "certificate not trusted"},
        // The certificate names localhost only.
        {"host name mismatch", [](mqtt::Config& c) { c.host = "127.0.0.1"; }, false, "host name mismatch"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        mqtt::Config c = config_for(broker);
        k.change(c);
        LogLines log;
        auto bridge = start(c, mqtt::Bridge::Default_capacity, &log);
        bridge->event_logged("10:00:00", "01-15-2025", k.name);
        std::string payload = mqtt::event_json("10:00:00", "01-15-2025", k.name);
        EXPECT_EQ(sub.wait_for("housectl/event", payload, k.delivered ? 10 : 2), k.delivered);
        EXPECT_EQ(bridge->connected(), k.delivered);
        std::vector<std::string> expected;
        if (k.logged)
            expected.push_back("warning MQTT broker " + c.host + ":" + std::to_string(c.port) + ": " + k.logged);
        EXPECT_EQ(log.lines(), expected);
    }
}
