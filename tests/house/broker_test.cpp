// The MQTT bridge against the simulated broker, in virtual time: the
// bridge's own queue, backoff, drop count, reconnection and goodbye, with
// the broker up, down, refusing and slow, and the power cut; the same
// scenario gives the same bytes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "house/house.h"
#include "mqtt/bridge.h"
#include "mqtt/broker.h"
#include "mqtt/messages.h"
#include "support/scenario_run.h"
#include "support/workdir.h"

namespace {

constexpr double Noon = 12 * 3600.0;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The payloads the broker took on `topic`, in order ("retained " first
// for a retained one).
std::vector<std::string> taken(const std::vector<std::string>& transcript, const std::string& topic) {
    std::vector<std::string> out;
    for (const std::string& l : transcript) {
        if (l.size() <= sim::Stamp_width || l.compare(sim::Stamp_width, 5, "MQTT ") != 0) continue;
        std::string rest = l.substr(sim::Stamp_width + 5);
        bool retained = rest.rfind("retained ", 0) == 0;
        if (retained) rest = rest.substr(9);
        if (rest.rfind(topic + " ", 0) == 0)
            out.push_back((retained ? "retained " : "") + rest.substr(topic.size() + 1));
    }
    return out;
}

std::vector<std::string> without_mqtt(const std::vector<std::string>& transcript) {
    std::vector<std::string> out;
    for (const std::string& l : transcript)
        if (l.compare(sim::Stamp_width, 5, "MQTT ") != 0) out.push_back(l);
    return out;
}

const std::string Outages =
    "start 03-15-2025 12:00:00\n"
    "broker up\n"
    "run 5\n"
    "sensors 0xFD   # the downstairs door opens in the locked house\n"
    "run 20\n"
    "broker down\n"
    "sensors 0xFF\n"
    "run 10\n"
    "key F9\n"
    "run 30\n"
    "broker refuse\n"
    "key F9\n"
    "run 30\n"
    "broker slow 3\n"
    "broker up\n"
    "run 40\n";

}  // namespace

// Every line HOUSE.LOG gets reaches the broker once, in order, through an
// outage and refusals; the controller does exactly what it does with no
// bridge at all; and the same scenario gives the same bytes.
TEST(SimulatedBroker, EveryLoggedLineArrivesOnceInOrderAndTheHouseNeverNotices) {
    WorkDir work;
    std::string first = scenario_transcript(Outages);
    std::vector<std::string> transcript = lines_of(first);
    std::vector<std::string> events;
    for (const std::string& e : taken(transcript, "housectl/event")) events.push_back(e);
    std::vector<std::string> logged = testbroker::logged_events();
    ASSERT_GE(logged.size(), 5u);  // reset, door, bell, closed, two F9 resets
    EXPECT_EQ(events, logged);
    EXPECT_TRUE(taken(transcript, "housectl/dropped").empty());
    EXPECT_EQ(taken(transcript, "housectl/status"), (std::vector<std::string>{"retained online", "retained online"}));

    {
        WorkDir again;  // the same files to start from: the discovery record is one
        EXPECT_TRUE(scenario_transcript(Outages) == first);
    }
    std::string no_broker;
    for (const std::string& l : lines_of(Outages))
        if (l.rfind("broker", 0) != 0) no_broker += l + "\n";
    WorkDir other;
    EXPECT_EQ(without_mqtt(transcript), lines_of(scenario_transcript(no_broker)));
}

// The bridge's logic on its own, stepped by the house's clock.
class SteppedBridge : public ::testing::Test {
protected:
    std::unique_ptr<mqtt::Bridge> start(size_t capacity = mqtt::Bridge::Default_capacity) {
        mqtt::Config c;
        c.host = "broker";
        c.port = 1883;
        h.broker.set_will("housectl/status", "offline");
        return mqtt::Bridge::stepped(c, h.broker, h.disk, &h.system_log, capacity);
    }
    void pass(double seconds) { h.clock.advance_to(h.clock.elapsed() + seconds); }
    // What the broker took since `from` (an index of the transcript), as
    // "topic payload".
    std::vector<std::string> since(size_t from, bool with_status = false) {
        std::vector<std::string> out;
        for (size_t i = from; i < h.transcript.size(); ++i) {
            std::string l = h.transcript[i].substr(sim::Stamp_width);
            if (l.rfind("MQTT ", 0) != 0) continue;
            l = l.substr(5);
            if (l.rfind("retained ", 0) == 0) l = l.substr(9);
            if (l.rfind("homeassistant/", 0) == 0) continue;
            if (!with_status && l.rfind("housectl/status ", 0) == 0) continue;
            out.push_back(l);
        }
        return out;
    }
    std::vector<std::string> system_log() const {
        std::vector<std::string> out;
        for (const auto& l : h.system_log.lines)
            out.push_back((l.severity == LogSeverity::warning ? "warning " : "notice ") + l.text);
        return out;
    }
    // The stamp of the transcript's lines that hold `text`.
    std::vector<std::string> stamps_of(const std::string& text) const {
        std::vector<std::string> out;
        for (const std::string& l : h.transcript)
            if (l.find(text) != std::string::npos) out.push_back(l.substr(0, sim::Stamp_width - 1));
        return out;
    }

    WorkDir work;
    sim::House h{2025, 1, 15, Noon};
};

std::string event(int i) { return mqtt::event_json("10:00:00", "01-15-2025", classify("event " + std::to_string(i))); }

// Down at the start: the system log hears of it once however often it is
// tried. Away in the middle: a state and ten events, four kept, the drop
// counted first when it is back.
TEST_F(SteppedBridge, AnOutageCostsOnlyTheQueueBoundAndIsCounted) {
    h.broker.set_state(sim::Broker::State::down);
    auto bridge = start(4);
    bridge->event_logged("09:00:00", "01-15-2025", classify("before the broker"));
    pass(30);
    h.broker.set_state(sim::Broker::State::up);
    pass(15);
    ASSERT_EQ(since(0), std::vector<std::string>{"housectl/event " + mqtt::event_json("09:00:00", "01-15-2025",
                                                                                      classify("before the broker"))});
    const std::string name = "MQTT broker broker:1883: ";
    EXPECT_EQ(system_log(),
              (std::vector<std::string>{"warning " + name + "unreachable (Connection refused)",
                                        "notice " + name + "ok again (unreachable (Connection refused))"}));

    h.broker.set_state(sim::Broker::State::down);
    pass(1);
    EXPECT_FALSE(bridge->connected());
    size_t from = h.transcript.size();
    bridge->send({"housectl/state", "{\"s\":1}", true});
    for (int i = 0; i < 10; ++i) bridge->send({"housectl/event", event(i), false});
    h.broker.set_state(sim::Broker::State::up);
    pass(15);
    EXPECT_EQ(since(from), (std::vector<std::string>{"housectl/dropped 7", "housectl/event " + event(6),
                                                     "housectl/event " + event(7), "housectl/event " + event(8),
                                                     "housectl/event " + event(9), "housectl/state {\"s\":1}"}));
}

// The times of the attempts: one second after a lost connection, doubling
// to at most ten; a refusal is logged once and tried again like an outage.
TEST_F(SteppedBridge, ReconnectsWithBackoffAndRefusalsAreTriedAgain) {
    auto bridge = start();
    pass(1);
    ASSERT_TRUE(bridge->connected());
    h.broker.set_state(sim::Broker::State::refusing);
    pass(1);
    EXPECT_TRUE(bridge->connected());              // refusal is for new connections
    h.broker.set_state(sim::Broker::State::down);  // at 12:00:02
    pass(40);
    h.broker.set_state(sim::Broker::State::refusing);
    pass(20);
    h.broker.set_state(sim::Broker::State::up);
    pass(20);
    // Attempts after 1, 2, 4, 8, then every 10 s: 12:00:03, :05, :09,
    // :17, :27, :37 (down), :47, :57 (refused), 12:01:07 (up).
    EXPECT_EQ(stamps_of("housectl/status online"), (std::vector<std::string>{"12:00:00.00", "12:01:07.00"}));
    const std::string name = "MQTT broker broker:1883: ";
    EXPECT_EQ(system_log(), (std::vector<std::string>{"warning " + name + "unreachable (Connection refused)",
                                                      "warning " + name + "not authorised",
                                                      "notice " + name + "ok again (not authorised)"}));
}

// Slow acknowledgements: at most 16 messages in flight; those the broker
// took but had not acknowledged when the connection dropped go again on the
// next one, after what was dropped is counted (at least once, never lost).
TEST_F(SteppedBridge, SlowAcknowledgementsBoundWhatIsInFlightAndNothingInFlightIsLost) {
    auto bridge = start();
    h.broker.set_slow(2);
    pass(3);
    size_t from = h.transcript.size();
    for (int i = 0; i < 20; ++i) bridge->send({"housectl/event", event(i), false});
    pass(0.5);
    EXPECT_EQ(since(from).size(), 16u);
    pass(2);
    EXPECT_EQ(since(from).size(), 20u);
    EXPECT_EQ(stamps_of(event(16)), std::vector<std::string>{"12:00:05.00"});
    pass(2);

    from = h.transcript.size();
    bridge->send({"housectl/event", event(20), false});
    pass(1);
    h.broker.set_state(sim::Broker::State::down);
    pass(0.5);
    h.broker.set_slow(0);
    h.broker.set_state(sim::Broker::State::up);
    pass(5);
    EXPECT_EQ(since(from), (std::vector<std::string>{"housectl/event " + event(20), "housectl/event " + event(20)}));
}

// The controller's heartbeat (its waits on the clock): 8 s without one and
// the broker hears "offline", retained, and "online" with the next; a
// connection made meanwhile begins with "offline". A controller that keeps
// waiting is never offline.
TEST_F(SteppedBridge, WithoutASignOfLifeForEightSecondsTheControllerIsOfflineUntilTheNext) {
    auto bridge = start();
    for (int i = 0; i < 30; ++i) {
        bridge->alive();
        pass(1);
    }
    bridge->alive();  // 12:00:30, the last for a while
    pass(12);
    h.broker.set_state(sim::Broker::State::down);
    pass(5);
    h.broker.set_state(sim::Broker::State::up);  // found again at 12:00:49, after 1, 2 and 4 s
    pass(11);
    bridge->alive();  // 12:00:58
    pass(1);
    std::vector<std::string> status;
    for (const std::string& l : h.transcript)
        if (l.find("MQTT retained housectl/status ") != std::string::npos)
            status.push_back(l.substr(0, sim::Stamp_width) + l.substr(l.rfind(' ') + 1));
    EXPECT_EQ(status, (std::vector<std::string>{"12:00:00.00 online", "12:00:38.00 offline", "12:00:49.00 offline",
                                                "12:00:58.00 online"}));
}

// The goodbye: what is queued, then "offline", retained; with
// acknowledgements slower than the goodbye's time it gives up at 1.5 s.
// A power cut says no goodbye: the broker publishes the last will.
TEST(SimulatedBrokerGoodbye, QueuedThenOfflineAtF10AndTheLastWillAtAPowerCut) {
    struct Case {
        const char* what;
        std::string end;
        std::vector<std::string> status;  // stamps of "offline" and EXIT
    };
    const Case cases[] = {
        {"F10", "key F10\nrun 5\n", {"12:00:10.", "12:00:10."}},
        {"F10, slow broker", "broker slow 5\nkey F10\nrun 5\n", {"12:00:10.", "12:00:11."}},
        {"power cut", "power cut\nrun 5\n", {"12:00:10.00"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WorkDir work;
        std::vector<std::string> t =
            lines_of(scenario_transcript("start 01-15-2025 12:00:00\nbroker up\nrun 10\n" + k.end));
        std::vector<std::string> stamps;
        bool event_before_offline = false, saw_event = false;
        for (const std::string& l : t) {
            if (l.find("housectl/event") != std::string::npos) saw_event = true;
            if (l.find("MQTT retained housectl/status offline") != std::string::npos) {
                stamps.push_back(l.substr(0, k.status[0].size()));
                event_before_offline = saw_event;
            }
            if (l.find(" EXIT") != std::string::npos) stamps.push_back(l.substr(0, k.status[stamps.size()].size()));
        }
        EXPECT_EQ(stamps, k.status);
        EXPECT_TRUE(event_before_offline);
    }
}

TEST(SimulatedBrokerScenario, BadBrokerLinesAreNamed) {
    struct Case {
        const char* line;
        const char* problem;
    };
    const Case cases[] = {
        {"broker", "expected 'broker up'"},
        {"broker sideways", "expected 'broker up'"},
        {"broker up now", "expected 'broker up'"},
        {"broker slow", "missing value"},
        {"broker slow -1", "is not a number of seconds"},
        {"broker slow 3601", "is not a number of seconds"},
        {"broker publish", "missing value: expected 'broker publish [retained] TOPIC [PAYLOAD...]'"},
        {"broker publish retained", "missing value"},
        {"broker publish housectl/+ x", "no topic to publish on"},
        {"broker publish $SYS/x x", "no topic to publish on"},
        {"broker remote-clear", "expected 'broker remote-clear CODE'"},
        {"broker remote-clear 123", "the code is shorter than 4 characters"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        std::istringstream in(std::string("start 01-15-2025 12:00:00\n") + k.line + "\nrun 1\n");
        sim::Scenario s;
        std::vector<sim::ScenarioProblem> problems = sim::parse_scenario(in, s);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, 2);
        EXPECT_NE(problems[0].text.find(k.problem), std::string::npos) << problems[0].text;
    }
    // Discovery and the remote clear are the bridge's settings: given before
    // the bridge is made.
    for (const char* setting : {"broker discovery", "broker remote-clear 2468"}) {
        SCOPED_TRACE(setting);
        std::istringstream late(std::string("start 01-15-2025 12:00:00\nbroker up\n") + setting + "\nrun 1\n");
        sim::Scenario s;
        std::vector<sim::ScenarioProblem> problems = sim::parse_scenario(late, s);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, 3);
        EXPECT_NE(problems[0].text.find("before every other broker line"), std::string::npos) << problems[0].text;
    }
}
