// The bridge against a real broker: a simulated house through an alarm,
// the broker away at start and restarted, TLS with a login, discovery as a hub reads it through a rehearsal, discovery
// taken back, and the goodbye.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "health/publisher.h"
#include "house/house.h"
#include "mqtt/bridge.h"
#include "mqtt/broker.h"
#include "mqtt/discovery.h"
#include "mqtt/discovery_schema.h"
#include "mqtt/messages.h"
#include "platform/posix/posix.h"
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

// The working directory, as housectl's own files see it.
Files& files() {
    static std::unique_ptr<Files> f = posix::make_files();
    return *f;
}

// The system log as the bridge's thread writes it.
class LogLines : public SystemLog {
public:
    using SystemLog::write;
    void write(LogSeverity severity, const std::string& text, const LogFields&) override {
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
                                    SystemLog* log = nullptr, double backoff_divisor = 1) {
    std::string error;
    auto bridge = mqtt::Bridge::start(c, error, files(), capacity, log, backoff_divisor);
    EXPECT_TRUE(bridge) << error;
    return bridge;
}

// A state or temperature payload: its time stamp first, then what the
// controller's state gives.
std::string without_ts(const std::string& payload) {
    nlohmann::ordered_json v = nlohmann::ordered_json::parse(payload, nullptr, false);
    EXPECT_TRUE(v.is_object() && v.size() > 1 && v.begin().key() == "ts") << payload;
    size_t comma = payload.find("\",", 6);
    return comma == std::string::npos ? payload : "{" + payload.substr(comma + 2);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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
    ASSERT_TRUE(Subscriber::wait(
        [&] {
            auto s = sub.payloads("housectl/state");
            return !s.empty() && without_ts(s.back()) == final_state;
        },
        10));
    std::vector<std::string> stamped = sub.payloads("housectl/state");
    std::vector<std::string> states;
    for (const std::string& s : stamped) states.push_back(without_ts(s));
    auto first_with = [&](const std::vector<std::string>& parts, size_t from) {
        for (size_t i = from; i < states.size(); ++i) {
            bool all = true;
            for (const std::string& p : parts) all = all && states[i].find(p) != std::string::npos;
            if (all) return i;
        }
        return states.size();
    };
    size_t quiet = first_with({"\"alarm\":\"armed_away\"", "\"armed\":true", "\"alarm_level\":0", "\"bell\":false"}, 0);
    size_t bell = first_with({"\"alarm\":\"triggered\",\"test\":false,\"alarm_cause\":[\"downstairs_doors_windows\"]",
                              "\"alarm_level\":1", "\"bell\":true", "\"downstairs_doors_windows\":true"},
                             quiet);
    size_t given_up = first_with({"\"alarm_level\":1", "\"loops_given_up\":true"}, bell);
    size_t reset = first_with({"\"alarm\":\"armed_away\",\"test\":false,\"alarm_cause\":[]", "\"alarm_level\":0",
                               "\"bell\":false", "\"loops_given_up\":false"},
                              given_up);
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
    EXPECT_EQ(late.payloads("housectl/state")[0], stamped.back());
    EXPECT_EQ(late.payloads("housectl/status"), std::vector<std::string>{"online"});
    for (const testbroker::Received& r : late.messages()) EXPECT_TRUE(r.retain) << r.topic;

    // The goodbye: "offline", retained.
    bridge.reset();
    ASSERT_TRUE(sub.wait_for("housectl/status", "offline", 5));
    EXPECT_EQ(sub.payloads("housectl/status"), (std::vector<std::string>{"online", "offline"}));
}

// The real wire's side of an outage (its logic is rehearsed against the
// simulated broker): a broker down at start is named once in the system
// log with the socket's reason, found when it comes, and found again after
// a restart, with what was sent meanwhile.
// The bridge retries twenty times as often here.
TEST_F(MqttBridge, ABrokerAwayAtStartAndRestartedIsFoundAgain) {
    Broker broker(dir.path() + "/broker", false);
    broker.stop();
    LogLines log;
    auto bridge = start(config_for(broker), 4, &log, 20);
    bridge->event_logged("09:00:00", "01-15-2025", classify("before the broker"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // a dozen attempts
    broker.start();
    Subscriber sub(broker, "housectl/#");
    ASSERT_TRUE(
        sub.wait_for("housectl/event", mqtt::event_json("09:00:00", "01-15-2025", classify("before the broker")), 20));
    const std::string name = "MQTT broker 127.0.0.1:" + std::to_string(broker.port()) + ": ";
    const std::string away = "unreachable (Connection refused)";
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"warning " + name + away, "notice " + name + "ok again (" + away + ")"}));

    broker.stop();
    ASSERT_TRUE(Subscriber::wait([&] { return !bridge->connected(); }, 10));
    bridge->send({"housectl/state", "{\"s\":1}", true});
    broker.start();
    ASSERT_TRUE(sub.wait_for("housectl/state", "{\"s\":1}", 30));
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
    auto newest_is = [&](const std::string& body) {
        return Subscriber::wait(
            [&] {
                auto t = sub.payloads("housectl/temperature");
                return !t.empty() && without_ts(t.back()) == body;
            },
            10);
    };
    ASSERT_TRUE(newest_is(read));
    EXPECT_GE(sub.payloads("housectl/temperature").size(), 2u);

    TemperatureState& t = h.controller.temp;
    t.Therm_avg = {0, 50, 60, 70, 20};
    t.LM335_avg = {0, 51, 61, 71, 21};
    t.Therm_measured = t.LM335_measured = {0, 1, 1, 1, 1};
    publish_temperatures(h.controller);
    std::string first = mqtt::temperature_json(h.controller);
    t.LM335_avg[4] = -3;
    publish_temperatures(h.controller);
    std::string second = mqtt::temperature_json(h.controller);
    ASSERT_NE(first, second);
    ASSERT_TRUE(newest_is(second));
    std::vector<std::string> got = sub.payloads("housectl/temperature");
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(without_ts(got[got.size() - 2]), first);

    Subscriber late(broker, "housectl/temperature");
    ASSERT_TRUE(Subscriber::wait([&] { return !late.payloads("housectl/temperature").empty(); }, 5));
    EXPECT_EQ(late.payloads("housectl/temperature"), std::vector<std::string>{got.back()});
}

// A hub's view: the discovery documents as the broker keeps them, checked
// field by field; then the alarm entity through a rehearsal under
// simulate I/O. A later run without discovery takes every document back.
TEST_F(MqttBridge, HubSeesTheAlarmThroughARehearsalAndDiscoveryOffTakesItBack) {
    Broker broker(dir.path() + "/broker", false);
    Subscriber all(broker, "#");
    mqtt::Config c = config_for(broker);
    c.prefix = "home/ctl";
    c.discovery = true;
    auto bridge = start(c);
    ASSERT_TRUE(Subscriber::wait([&] { return bridge->connected(); }, 10));

    // The A/D card measures; without TEMP.INI the thermistors do not.
    sim::House h(2025, 1, 15, Noon);
    h.controller.publisher = bridge.get();
    h.ad_card_present();
    h.lm335({30, 68, 70, 55});
    h.at(5, [](sim::House& x) { x.press("right"); });
    h.at(10, [](sim::House& x) { x.press("alt-3"); });
    h.at(30, [](sim::House& x) { x.press("alt-3"); });
    h.run(400);
    std::string last_state = mqtt::state_json(h.controller);
    ASSERT_TRUE(Subscriber::wait(
        [&] {
            auto s = all.payloads("home/ctl/state");
            return !s.empty() && without_ts(s.back()) == last_state;
        },
        10));

    // Without a record, what an earlier release may have announced and this
    // run does not is taken back: the thermistors' places.
    std::map<std::string, std::string> docs;
    std::set<std::string> taken_back;
    for (const testbroker::Received& r : all.messages()) {
        if (r.topic.rfind("homeassistant/", 0) != 0) continue;
        if (r.payload.empty()) taken_back.insert(r.topic);
        else docs[r.topic] = r.payload;
    }
    EXPECT_EQ(taken_back.size(), 4u);
    for (const std::string& t : taken_back) EXPECT_NE(t.find("/thermistor_"), std::string::npos) << t;
    // The newest document of each topic the entities read.
    std::map<std::string, nlohmann::json> payloads;
    for (const char* t : {"home/ctl/state", "home/ctl/temperature", "home/ctl/health", "home/ctl/event"}) {
        ASSERT_FALSE(all.payloads(t).empty()) << t;
        payloads[t] = nlohmann::json::parse(all.payloads(t).back());
    }
    // 27 entities and the four places of the LM335 set.
    EXPECT_EQ(docs.size(), 31u);
    std::string alarm_state_topic;
    for (const auto& [topic, payload] : docs) {
        testschema::check_document("home/ctl", topic, payload, payloads);
        EXPECT_EQ(topic.find("thermistor"), std::string::npos);
        if (topic.find("/alarm/") != std::string::npos)
            alarm_state_topic = nlohmann::json::parse(payload)["state_topic"];
    }
    // A hub that starts later finds the same documents, retained.
    Subscriber hub(broker, "homeassistant/#");
    ASSERT_TRUE(Subscriber::wait([&] { return hub.messages().size() >= docs.size(); }, 10));
    for (const testbroker::Received& r : hub.messages()) {
        EXPECT_TRUE(r.retain) << r.topic;
        EXPECT_EQ(r.payload, docs[r.topic]) << r.topic;
    }
    EXPECT_TRUE(docs.count("homeassistant/binary_sensor/home_ctl/test/config"));
    EXPECT_TRUE(docs.count("homeassistant/binary_sensor/home_ctl/horn_1/config"));
    EXPECT_TRUE(docs.count("homeassistant/binary_sensor/home_ctl/attic_fan/config"));
    EXPECT_TRUE(docs.count("homeassistant/sensor/home_ctl/lm335_outside/config"));

    // The house's alarm stays armed_away through the rehearsal, which its
    // own entity shows with the test flag and the cause.
    ASSERT_EQ(alarm_state_topic, "home/ctl/state");
    std::vector<std::string> alarms, rehearsal;
    for (const std::string& payload : all.payloads(alarm_state_topic)) {
        nlohmann::json s = nlohmann::json::parse(payload);
        if (alarms.empty() || alarms.back() != s["alarm"]) alarms.push_back(s["alarm"]);
        const nlohmann::json& r = s["rehearsal"];
        if (!rehearsal.empty() && rehearsal.back() == r["alarm"]) continue;
        rehearsal.push_back(r["alarm"]);
        if (rehearsal.size() > 1) {
            EXPECT_TRUE(s["test"].get<bool>()) << payload;
        }
        if (r["alarm"] == "pending" || r["alarm"] == "triggered") {
            EXPECT_EQ(r["alarm_cause"], nlohmann::json({"upstairs_windows"})) << payload;
            EXPECT_FALSE(s["watched"].get<bool>()) << payload;
        }
    }
    EXPECT_EQ(alarms, std::vector<std::string>{"armed_away"});
    EXPECT_EQ(rehearsal, (std::vector<std::string>{"disarmed", "armed_away", "pending", "triggered", "armed_away"}));

    // What is announced is remembered, one topic a line: all that may be on
    // the broker until it has acknowledged the take-backs, at the latest
    // when the bridge ends.
    bridge.reset();
    std::string record = read_text(mqtt::Discovery_record_file);
    std::set<std::string> lines;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    std::set<std::string> topics;
    for (const auto& d : docs) topics.insert(d.first);
    EXPECT_EQ(lines, topics);

    // Discovery off: every document goes, and nothing is left to a hub
    // that comes later.
    c.discovery = false;
    bridge = start(c);
    ASSERT_TRUE(Subscriber::wait(
        [&] {
            size_t emptied = 0;
            for (const testbroker::Received& r : all.messages())
                emptied += r.topic.rfind("homeassistant/", 0) == 0 && r.payload.empty() && docs.count(r.topic);
            return emptied == docs.size();
        },
        10));
    Subscriber late(broker, "homeassistant/#");
    Subscriber::wait([] { return false; }, 0.5);
    EXPECT_TRUE(late.messages().empty());
    bridge.reset();
    EXPECT_EQ(read_text(mqtt::Discovery_record_file), "");
}

// The 18 documents of a release that kept no record: the temperatures of
// sets that are not measured are taken back, the rest announced anew.
TEST_F(MqttBridge, DocumentsOfAnEarlierReleaseWithoutARecordAreTakenBack) {
    Broker broker(dir.path() + "/broker", false);
    mqtt::Config c = config_for(broker);
    {
        Subscriber seed(broker, "homeassistant/#");
        auto old = start(c);
        ASSERT_TRUE(Subscriber::wait([&] { return old->connected(); }, 10));
        for (const mqtt::Message& m : mqtt::discovery_messages("housectl", mqtt::Places().set()))
            if (m.topic.find("_light/") == std::string::npos && m.topic.find("fan/") == std::string::npos &&
                m.topic.find("horn") == std::string::npos && m.topic.find("alarm/") == std::string::npos &&
                m.topic.find("alarm_cause") == std::string::npos && m.topic.find("/test/") == std::string::npos &&
                m.topic.find("/bell/") == std::string::npos && m.topic.find("aux_alarm") == std::string::npos &&
                m.topic.find("/log/") == std::string::npos && m.topic.find("/problem/") == std::string::npos &&
                m.topic.find("/faults/") == std::string::npos)
                old->send({m.topic, "{\"name\":\"old\"}", true});
        ASSERT_TRUE(Subscriber::wait(
            [&] {
                size_t old_docs = 0;
                for (const testbroker::Received& r : seed.messages()) old_docs += !r.payload.empty();
                return old_docs == 18;
            },
            10));
        old.reset();
    }
    ::unlink(mqtt::Discovery_record_file);

    c.discovery = true;
    Subscriber watch(broker, "homeassistant/#");
    auto bridge = start(c);
    sim::House h(2025, 1, 15, Noon);
    h.controller.publisher = bridge.get();
    h.run(5);
    // The new documents, then the eight temperatures taken back.
    ASSERT_TRUE(Subscriber::wait(
        [&] {
            size_t fresh = 0, emptied = 0;
            for (const testbroker::Received& r : watch.messages()) {
                fresh += !r.payload.empty() && r.payload != "{\"name\":\"old\"}";
                emptied += r.payload.empty();
            }
            return fresh == 27 && emptied == 8;
        },
        10));
    Subscriber late(broker, "homeassistant/#");
    ASSERT_TRUE(Subscriber::wait([&] { return late.messages().size() >= 27; }, 10));
    Subscriber::wait([] { return false; }, 0.5);
    std::set<std::string> retained;
    for (const testbroker::Received& r : late.messages()) {
        EXPECT_NE(r.payload, "{\"name\":\"old\"}") << r.topic;
        retained.insert(r.topic);
    }
    EXPECT_EQ(retained.size(), 27u);
    for (const std::string& t : retained) EXPECT_EQ(t.find("thermistor"), std::string::npos) << t;
    for (const std::string& t : retained) EXPECT_EQ(t.find("lm335"), std::string::npos) << t;
}

// The record is written like housectl's other files: a link at its name is
// replaced by a file of its own, and what the link named stays as it was.
TEST_F(MqttBridge, TheRecordNeverWritesThroughALink) {
    std::ofstream("elsewhere") << "keep me\n";
    ASSERT_EQ(::symlink("elsewhere", mqtt::Discovery_record_file), 0);
    mqtt::Config c;
    c.host = "127.0.0.1";
    c.port = testbroker::free_port();
    auto bridge = start(c);
    bridge.reset();
    struct stat st {};
    ASSERT_EQ(::lstat(mqtt::Discovery_record_file, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_text("elsewhere"), "keep me\n");
    // Nothing it can take back of its own was in the file it pointed at.
    EXPECT_EQ(read_text(mqtt::Discovery_record_file).find("keep me"), std::string::npos);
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
        {"no login",
         [](mqtt::Config& c) {
             c.user.clear();
             c.password.clear();
         },
         false, "not authorised"},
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
        bridge->event_logged("10:00:00", "01-15-2025", classify(k.name));
        std::string payload = mqtt::event_json("10:00:00", "01-15-2025", classify(k.name));
        EXPECT_EQ(sub.wait_for("housectl/event", payload, k.delivered ? 10 : 2), k.delivered);
        EXPECT_EQ(bridge->connected(), k.delivered);
        std::vector<std::string> expected;
        if (k.logged)
            expected.push_back("warning MQTT broker " + c.host + ":" + std::to_string(c.port) + ": " + k.logged);
        EXPECT_EQ(log.lines(), expected);
    }
}
