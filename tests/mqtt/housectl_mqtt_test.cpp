// housectl with the MQTT bridge, the real program on the simulated house in
// a pseudo-terminal: settings refused at start-up, every logged line and
// the state through an alarm on the broker, and the last will. (Outages,
// backoff and the queue are rehearsed against the simulated broker.)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mqtt/broker.h"
#include "mqtt/messages.h"
#include "support/housectl.h"
#include "support/staging.h"
#include "support/spawn.h"
#include "support/workdir.h"

namespace {

using testbroker::Broker;
using testbroker::Subscriber;
using Clock = spawn::OnTerminal::Clock;
using Env = std::map<std::string, std::string>;

const char Cursor_right[] = "\x1b[C";
const char Alt_2[] =
    "\x1b"
    "2";
const char Alt_0[] =
    "\x1b"
    "0";

// housectl's environment: the simulated house and `env`.
// The bridge's module, which housectl finds beside itself: staged with it,
// so that the user it runs as can load it.
const std::string Bridge_module = (std::filesystem::path(HOUSECTL_PATH).parent_path() / "housectl-mqtt.so").string();

std::vector<std::string> on_the_simulated_house(const Env& env) {
    std::vector<std::string> all = Simulated;
    for (const auto& [name, value] : env) all.push_back(name + "=" + value);
    return all;
}

Env bridge_env(const Broker& b) {
    Env env{{"HOUSECTL_MQTT", b.url()}, {"HOUSECTL_MQTT_TOPIC", "test/house"}};
    if (b.tls()) {
        std::ofstream("login") << Broker::User << "\n" << Broker::Password << "\n";
        ::chmod("login", 0600);
        env["HOUSECTL_MQTT_CREDENTIALS"] = "login";
        env["HOUSECTL_MQTT_CA"] = b.ca();
    }
    return env;
}

}  // namespace

TEST(HousectlMqtt, BadSettingsEndStartUpWithOneLineAndNoSecret) {
    WorkDir dir;
    std::ofstream("open-login") << "house\nhunter2\n";
    ::chmod("open-login", 0644);
    struct Case {
        Env env;
        const char* names;
    };
    const Case cases[] = {
        {{{"HOUSECTL_MQTT", "tcp://broker"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "mqtt://house:hunter2@broker"}}, "HOUSECTL_MQTT_CREDENTIALS"},
        {{{"HOUSECTL_MQTT", "mqtt://broker:99999"}}, "HOUSECTL_MQTT"},
        {{{"HOUSECTL_MQTT", "mqtt://broker"}, {"HOUSECTL_MQTT_CREDENTIALS", "open-login"}},
         "HOUSECTL_MQTT_CREDENTIALS open-login"},
        {{{"HOUSECTL_MQTT", "mqtt://broker"}, {"HOUSECTL_MQTT_CREDENTIALS", "missing-login"}},
         "HOUSECTL_MQTT_CREDENTIALS missing-login"},
        {{{"HOUSECTL_MQTT", "mqtts://broker"}, {"HOUSECTL_MQTT_CA", "open-login"}}, "HOUSECTL_MQTT_CA"},
        {{{"HOUSECTL_MQTT", "mqtt://broker"}, {"HOUSECTL_MQTT_TOPIC", "a/#"}}, "HOUSECTL_MQTT_TOPIC"},
        {{{"HOUSECTL_MQTT", "mqtt://broker"}, {"HOUSECTL_MQTT_REMOTE_CLEAR", "open-login"}},
         "HOUSECTL_MQTT_REMOTE_CLEAR open-login"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.names);
        spawn::OnTerminal p({HOUSECTL_PATH}, on_the_simulated_house(k.env));
        EXPECT_EQ(p.finish(10), 2);
        std::string err = p.standard_error();
        EXPECT_EQ(err.rfind("housectl: ", 0), 0u) << err;
        EXPECT_NE(err.find(k.names), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.find("hunter2"), std::string::npos) << err;
        EXPECT_EQ(p.output(), "");
    }
}

// Over a plain connection, and over TLS with a login.
class HousectlMqttOver : public ::testing::TestWithParam<bool> {};

TEST_P(HousectlMqttOver, LoggedLinesAndStateReachTheBrokerAndTheLastWillSaysOffline) {
    const bool tls = GetParam();
    std::string why = testbroker::missing(tls);
    if (!why.empty()) GTEST_SKIP() << why;
    WorkDir dir;
    give_to_controller_user(dir.path());
    Broker broker(dir.path() + "/broker", tls);
    Subscriber sub(broker, "test/house/#");
    Staged staged{HOUSECTL_PATH, Bridge_module};
    spawn::OnTerminal p({staged[HOUSECTL_PATH]}, on_the_simulated_house(bridge_env(broker)));
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    ASSERT_TRUE(sub.wait_for("test/house/status", "online", 10));
    // Start-up's first temperatures.
    EXPECT_TRUE(Subscriber::wait([&] { return !sub.payloads("test/house/temperature").empty(); }, 10));

    // An alarm: simulate I/O on, the downstairs door opened in the
    // locked house, the bell after five seconds; the door shut and F9.
    p.type(Cursor_right);
    ASSERT_TRUE(p.wait_for("FAKE INPUT", 5));
    p.type(Alt_2);
    auto last_state_has = [&](std::vector<std::string> parts) {
        return Subscriber::wait(
            [&] {
                auto s = sub.payloads("test/house/state");
                if (s.empty()) return false;
                for (const std::string& part : parts)
                    if (s.back().find(part) == std::string::npos) return false;
                return true;
            },
            15);
    };
    EXPECT_TRUE(last_state_has({"\"alarm_level\":1", "\"downstairs_doors_windows\":true", "\"bell\":true"}));
    p.type(Alt_2);
    p.type(F9);
    EXPECT_TRUE(last_state_has({"\"alarm_level\":0", "\"downstairs_doors_windows\":false", "\"bell\":false"}));
    EXPECT_TRUE(wait_for_file("house.log", "System reset.", 5, 2));  // start-up's and F9's
    // New logs: HOUSE.LOG starts over, and its first line is an event too.
    std::vector<std::string> expected = testbroker::logged_events();
    p.type(Alt_0);
    EXPECT_TRUE(wait_for_file("house.log", "New alarm log file started.", 5));
    for (const std::string& e : testbroker::logged_events()) expected.push_back(e);
    auto has = [&](const std::string& text) {
        for (const std::string& e : expected)
            if (e.find(text) != std::string::npos) return true;
        return false;
    };
    for (const char* text :
         {"Downstairs door/window OPEN.", "Bell activated.", "System reset.", "New alarm log file started."})
        EXPECT_TRUE(has(text)) << text;
    ASSERT_TRUE(Subscriber::wait([&] { return sub.payloads("test/house/event").size() >= expected.size(); }, 10));
    EXPECT_EQ(sub.payloads("test/house/event"), expected);

    // Killed: the broker tells the world.
    p.signal(SIGKILL);
    EXPECT_EQ(p.finish(5), 128 + SIGKILL);
    ASSERT_TRUE(sub.wait_for("test/house/status", "offline", 10));
    EXPECT_EQ(sub.payloads("test/house/status"), (std::vector<std::string>{"online", "offline"}));
}

// The remote clear on the real broker: the hub's panel announced with its
// command topic, and its disarm with the right code, as the hub renders
// it, silences an alarm as F9 does.
TEST(HousectlMqtt, TheHubsPanelDisarmWithTheCodeIsTheClear) {
    std::string why = testbroker::missing(false);
    if (!why.empty()) GTEST_SKIP() << why;
    WorkDir dir;
    give_to_controller_user(dir.path());
    std::ofstream("code") << "2468\n";
    ::chmod("code", 0600);
    Broker broker(dir.path() + "/broker", false);
    Subscriber sub(broker, "test/house/#");
    Subscriber docs(broker, "homeassistant/alarm_control_panel/#");
    Env env = bridge_env(broker);
    env["HOUSECTL_MQTT_REMOTE_CLEAR"] = "code";
    env["HOUSECTL_MQTT_DISCOVERY"] = "1";
    Staged staged{HOUSECTL_PATH, Bridge_module};
    spawn::OnTerminal p({staged[HOUSECTL_PATH]}, on_the_simulated_house(env));
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    const std::string panel = "homeassistant/alarm_control_panel/test_house/alarm/config";
    ASSERT_TRUE(Subscriber::wait([&] { return !docs.payloads(panel).empty(); }, 15));
    EXPECT_NE(docs.payloads(panel).back().find("\"command_topic\":\"test/house/command\""), std::string::npos);

    p.type(Cursor_right);
    ASSERT_TRUE(p.wait_for("FAKE INPUT", 5));
    p.type(Alt_2);
    auto last_state_has = [&](const std::string& part) {
        return Subscriber::wait(
            [&] {
                auto s = sub.payloads("test/house/state");
                return !s.empty() && s.back().find(part) != std::string::npos;
            },
            15);
    };
    ASSERT_TRUE(last_state_has("\"bell\":true"));
    p.type(Alt_2);
    ASSERT_TRUE(testbroker::publish(broker, "test/house/command", "{\"action\":\"DISARM\",\"code\":\"2468\"}"));
    EXPECT_TRUE(last_state_has("\"bell\":false"));
    EXPECT_TRUE(wait_for_file("house.log", "System reset.", 5, 2));  // start-up's and the hub's
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
    EXPECT_EQ(p.standard_error().find("2468"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Connections, HousectlMqttOver, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "TlsWithALogin" : "Plain");
                         });

namespace {

// The libraries of the bridge that a running housectl has mapped.
std::vector<std::string> bridge_libraries_mapped(pid_t pid) {
    std::string maps = whole_file("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> found;
    for (const char* lib : {"housectl-mqtt.so", "libmosquitto", "libssl", "libcrypto"})
        if (maps.find(lib) != std::string::npos) found.push_back(lib);
    return found;
}

}  // namespace

// The bridge's module, and the MQTT and TLS libraries under it, are loaded
// only when HOUSECTL_MQTT is set (a broker that is not there is no error).
TEST(HousectlMqtt, TheBridgeLibrariesAreMappedOnlyWhenTheBridgeIsSet) {
    WorkDir dir;
    give_to_controller_user(dir.path());
    {
        spawn::OnTerminal p({HOUSECTL_PATH}, Simulated);
        ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
        EXPECT_EQ(bridge_libraries_mapped(p.pid()), std::vector<std::string>{});
        p.type(F10);
        EXPECT_EQ(p.finish(10), 0);
    }
    Staged staged{HOUSECTL_PATH, Bridge_module};
    spawn::OnTerminal p({staged[HOUSECTL_PATH]}, on_the_simulated_house({{"HOUSECTL_MQTT", "mqtt://127.0.0.1:1"}}));
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    std::vector<std::string> mapped = bridge_libraries_mapped(p.pid());
    EXPECT_NE(std::find(mapped.begin(), mapped.end(), "housectl-mqtt.so"), mapped.end());
    EXPECT_NE(std::find(mapped.begin(), mapped.end(), "libmosquitto"), mapped.end());
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
}

// A housectl whose bridge module is missing or cannot be loaded runs
// without HOUSECTL_MQTT as ever, and with it ends start-up with one line
// that says what is missing.
TEST(HousectlMqtt, ABridgeModuleThatCannotBeLoadedEndsStartUpSayingSo) {
    WorkDir dir;
    give_to_controller_user(dir.path());
    std::filesystem::copy_file(HOUSECTL_PATH, "housectl");
    const std::string copy = dir.path() + "/housectl";
    const std::vector<std::string> bridged = on_the_simulated_house({{"HOUSECTL_MQTT", "mqtt://127.0.0.1:1"}});
    {
        spawn::OnTerminal p({copy}, Simulated);
        ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
        p.type(F10);
        EXPECT_EQ(p.finish(10), 0);
    }
    struct Case {
        const char* module;  // what lies beside the program
        const char* said;
    };
    for (const Case& k :
         {Case{nullptr, "housectl-mqtt.so is not installed"}, Case{"not a library", "/housectl-mqtt.so"}}) {
        SCOPED_TRACE(k.said);
        if (k.module) std::ofstream("housectl-mqtt.so") << k.module;
        spawn::OnTerminal p({copy}, bridged);
        EXPECT_EQ(p.finish(10), 2);
        std::string err = p.standard_error();
        EXPECT_EQ(err.rfind("housectl: HOUSECTL_MQTT is set, but the MQTT bridge cannot be loaded: ", 0), 0u) << err;
        EXPECT_NE(err.find(k.said), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}
