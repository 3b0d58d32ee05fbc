// The remote clear in the simulated house, in virtual time: a right code
// from the hub is F9 (the same HOUSE.LOG, the same outputs, at the next
// boundary), with its own line in the system log and the alarm's record; a
// wrong one changes nothing; three wrong ones lock the hub out for ten
// minutes; and with the setting off nothing is subscribed to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "house/house.h"
#include "mqtt/messages.h"
#include "support/workdir.h"

namespace {

constexpr double Noon = 12 * 3600.0;
const std::string Code = "2468";
const std::string Command = "housectl/command";

// What the hub's panel sends on its disarm, the code as typed.
std::string disarm(const std::string& code) { return "{\"action\":\"DISARM\",\"code\":\"" + code + "\"}"; }

struct Rehearsed {
    std::vector<std::string> transcript;  // without the broker's messages
    std::vector<std::string> system_log;  // "warning text", "notice text"
    std::string house_log, record;
    bool subscribed = false;
    std::vector<std::string> stamps(const std::string& text) const {
        std::vector<std::string> out;
        for (const std::string& l : transcript)
            if (l.find(text) != std::string::npos) out.push_back(l.substr(0, sim::Stamp_width - 1));
        return out;
    }
    // The system log's lines about the hub's commands.
    std::vector<std::string> hub_lines() const {
        std::vector<std::string> out;
        for (const std::string& l : system_log)
            if (l.find("from the hub") != std::string::npos) out.push_back(l);
        return out;
    }
};

using Script = std::function<void(sim::House&)>;

// A house at noon with its door locked, the broker up and the remote clear
// on with `code` (off when empty), `script` laid out on it, run for
// `seconds`, in a fresh directory.
Rehearsed rehearse(const std::string& code, const Script& script, double seconds) {
    WorkDir work;
    sim::House h{2025, 1, 15, Noon};
    if (!code.empty()) h.broker_remote_clear(code);
    h.broker_state(sim::Broker::State::up);
    script(h);
    h.run(seconds);
    Rehearsed r;
    for (const std::string& l : h.transcript)
        if (l.compare(sim::Stamp_width, 5, "MQTT ") != 0) r.transcript.push_back(l);
    for (const auto& l : h.system_log.lines)
        r.system_log.push_back((l.severity == LogSeverity::warning ? "warning " : "notice ") + l.text);
    r.house_log = whole_file("house.log");
    r.record = whole_file("alarm-record.log");
    r.subscribed = h.broker.subscriptions().count(Command) > 0;
    return r;
}

// The downstairs door opens in the locked house at 12:00:05: the bell from
// 12:00:10 on; at 12:00:30.5 `then` (F9 or a command from the hub).
Rehearsed alarm_then(const std::string& code, const Script& then, double seconds = 40) {
    return rehearse(
        code,
        [&](sim::House& h) {
            h.at(5, [](sim::House& h) { h.set_sensors(0xFD); });
            h.at(30.5, then);
        },
        seconds);
}

Script publish(const std::string& payload, bool retained = false) {
    return [payload, retained](sim::House& h) { h.broker_publish(Command, payload, retained); };
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// The right code during an alarm: everything F9 does, at the same moment
// (the next boundary), HOUSE.LOG byte for byte; the system log says it and
// the alarm's record names the hub as the reset's cause.
TEST(RemoteClear, TheRightCodeIsF9AtTheNextBoundary) {
    Rehearsed key = alarm_then(Code, [](sim::House& h) { h.press("F9"); });
    Rehearsed hub = alarm_then(Code, publish(disarm(Code)));
    ASSERT_EQ(count_of(hub.house_log, "System reset."), 2u);  // the start's and the clear's
    EXPECT_EQ(hub.house_log, key.house_log);
    EXPECT_EQ(hub.transcript, key.transcript);
    // The bell off within a cycle of the message.
    std::vector<std::string> off = hub.stamps("BOARD 00000000");
    ASSERT_FALSE(off.empty());
    EXPECT_GE(off.back(), "12:00:30.50");
    EXPECT_LE(off.back(), "12:00:32.50");
    EXPECT_EQ(hub.hub_lines(), std::vector<std::string>{"notice clear from the hub"});
    EXPECT_NE(hub.record.find("why=hub"), std::string::npos) << hub.record;
    EXPECT_EQ(key.record.find("why=hub"), std::string::npos);
    EXPECT_NE(key.record.find("why=f9"), std::string::npos);
    EXPECT_TRUE(hub.subscribed);
}

// The hub sees the reset in the state message that follows it.
TEST(RemoteClear, TheHubSeesTheResetInTheNextState) {
    WorkDir work;
    sim::House h{2025, 1, 15, Noon};
    h.broker_remote_clear(Code);
    h.broker_state(sim::Broker::State::up);
    h.at(5, [](sim::House& h) { h.set_sensors(0xFD); });
    h.at(20, [](sim::House& h) { h.set_sensors(0xFF); });
    h.at(30.5, publish(disarm(Code)));
    h.run(40);
    std::vector<std::string> alarms;
    const std::string tag = "MQTT retained housectl/state ";
    for (const std::string& l : h.transcript) {
        if (l.compare(sim::Stamp_width, tag.size(), tag) != 0) continue;
        size_t at = l.find("\"alarm\":\"");
        if (at != std::string::npos)
            alarms.push_back(l.substr(0, 8) + " " + l.substr(at + 9, l.find('"', at + 9) - at - 9));
    }
    ASSERT_GE(alarms.size(), 2u);
    EXPECT_EQ(alarms.back().substr(9), "armed_away") << alarms.back();
    EXPECT_EQ(alarms[alarms.size() - 2].substr(9), "triggered");
    EXPECT_GE(alarms.back().substr(0, 8), "12:00:30");
    EXPECT_LE(alarms.back().substr(0, 8), "12:00:32");
}

// Whatever is not the clear with the right code changes nothing in the
// house and is said in the system log.
TEST(RemoteClear, AnythingButTheRightCodeChangesNothing) {
    Rehearsed none = alarm_then(Code, [](sim::House&) {});
    struct Case {
        const char* what;
        std::string payload;
        const char* said;
    };
    const Case cases[] = {
        {"wrong code", disarm("1357"), "warning clear from the hub refused: wrong code (1 of 3 within 10 minutes)"},
        {"the code's start", disarm("246"), "warning clear from the hub refused: wrong code (1 of 3"},
        {"no code", "{\"action\":\"DISARM\",\"code\":null}", "warning clear from the hub refused: no code (1 of 3"},
        {"no code member", "{\"action\":\"DISARM\"}", "warning clear from the hub refused: no code (1 of 3"},
        {"a code not a string", "{\"action\":\"DISARM\",\"code\":2468}",
         "warning command from the hub refused: not a clear command (1 in all)"},
        {"arm", "{\"action\":\"ARM_AWAY\",\"code\":\"2468\"}",
         "warning command from the hub refused: not a clear command (1 in all)"},
        {"another member", "{\"action\":\"DISARM\",\"code\":\"2468\",\"key\":\"F1\"}",
         "warning command from the hub refused: not a clear command"},
        {"no JSON", "DISARM 2468", "warning command from the hub refused: not a clear command"},
        {"too long", "{\"action\":\"DISARM\",\"code\":\"2468\"}" + std::string(600, ' '),
         "warning command from the hub refused: too long (1 in all)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Rehearsed r = alarm_then(Code, publish(k.payload));
        EXPECT_EQ(r.transcript, none.transcript);
        EXPECT_EQ(r.house_log, none.house_log);
        ASSERT_EQ(r.hub_lines().size(), 1u);
        EXPECT_EQ(r.hub_lines()[0].rfind(k.said, 0), 0u) << r.hub_lines()[0];
        EXPECT_EQ(r.hub_lines()[0].find(Code), std::string::npos);
    }
}

// A command retained on the broker before the bridge connects comes with
// the subscription, flagged as kept: it is refused, and the next clear
// sent as it happens is taken.
TEST(RemoteClear, ACommandKeptOnTheBrokerIsNeverTaken) {
    Rehearsed r = rehearse(
        Code,
        [](sim::House& h) {
            h.broker_publish(Command, disarm(Code), true);
            h.at(5, [](sim::House& h) { h.set_sensors(0xFD); });
            h.at(30.5, publish(disarm(Code)));
        },
        40);
    EXPECT_EQ(count_of(r.house_log, "System reset."), 2u);
    EXPECT_EQ(r.hub_lines(), (std::vector<std::string>{"warning command from the hub refused: retained (1 in all)",
                                                       "notice clear from the hub"}));
}

// Three wrong codes within ten minutes lock the hub out for ten minutes,
// the right code too; the lockout's start and end are said, and so are the
// refusals during it (at once, then at most once a minute, counted).
TEST(RemoteClear, ThreeWrongCodesLockTheHubOutForTenMinutes) {
    Rehearsed r = rehearse(
        Code,
        [](sim::House& h) {
            h.at(5, publish(disarm("1111")));
            h.at(100, publish(disarm("2222")));
            h.at(200, publish(disarm("3333")));  // locked until 200 + 600
            h.at(300, [](sim::House& h) { h.set_sensors(0xFD); });
            h.at(330, publish(disarm(Code)));  // refused
            h.at(340, publish(disarm(Code)));  // refused, told later
            h.at(799, publish(disarm(Code)));  // refused, still locked
            h.at(801, publish(disarm(Code)));  // taken
        },
        810);
    EXPECT_EQ(r.hub_lines(), (std::vector<std::string>{
                                 "warning clear from the hub refused: wrong code (1 of 3 within 10 minutes)",
                                 "warning clear from the hub refused: wrong code (2 of 3 within 10 minutes)",
                                 "warning clear from the hub refused: wrong code (3 of 3 within 10 minutes)",
                                 "warning commands from the hub locked out for 10 minutes after 3 wrong codes",
                                 "warning command from the hub refused: locked out (1 in all)",
                                 "warning commands from the hub refused: 1 more since the last line (2 in all)",
                                 "warning command from the hub refused: locked out (3 in all)",
                                 "warning commands from the hub taken again after the lockout (3 refused during it)",
                                 "notice clear from the hub",
                             }));
    // The alarm of 12:05 is not cleared by the refused commands (the
    // controller's own shutoff comes at 12:10), the last one clears at once.
    std::vector<std::string> resets = r.stamps("COM1 System reset.");
    ASSERT_GE(resets.size(), 2u);
    for (const std::string& at : resets) EXPECT_FALSE(at >= "12:05:30" && at < "12:10:00") << at;
    EXPECT_GE(resets.back(), "12:13:21");
    EXPECT_LE(resets.back(), "12:13:23");
}

// Wrong codes further apart than ten minutes never lock it.
TEST(RemoteClear, WrongCodesOutsideTheWindowDoNotAddUp) {
    Rehearsed r = rehearse(
        Code,
        [](sim::House& h) {
            h.at(5, publish(disarm("1111")));
            h.at(400, publish(disarm("2222")));
            h.at(610, publish(disarm("3333")));  // the first has left the window
            h.at(620, publish(disarm(Code)));
        },
        630);
    std::vector<std::string> lines = r.hub_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[2].find("(2 of 3"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "notice clear from the hub");
}

// With the setting off nothing is subscribed to, and a clear published on
// the command topic changes nothing and is not even looked at.
TEST(RemoteClear, OffNothingIsSubscribedAndACommandIsNothing) {
    Rehearsed none = alarm_then("", [](sim::House&) {});
    Rehearsed r = alarm_then("", publish(disarm(Code)));
    EXPECT_FALSE(r.subscribed);
    EXPECT_EQ(r.transcript, none.transcript);
    EXPECT_EQ(r.house_log, none.house_log);
    EXPECT_TRUE(r.hub_lines().empty());
}

// During a rehearsal (simulate I/O) the clear from the hub does what F9
// does there: the rehearsal's alarm is reset, the same lines are logged.
TEST(RemoteClear, DuringARehearsalItClearsAsF9Would) {
    auto rehearsal = [](const Script& then) {
        return rehearse(
            Code,
            [then](sim::House& h) {
                h.at(3, [](sim::House& h) { h.press("right"); });
                h.at(6, [](sim::House& h) { h.press("alt-2"); });
                h.at(25.5, then);
            },
            35);
    };
    Rehearsed key = rehearsal([](sim::House& h) { h.press("F9"); });
    Rehearsed hub = rehearsal(publish(disarm(Code)));
    ASSERT_NE(key.house_log.find("Bell activated."), std::string::npos);
    EXPECT_EQ(count_of(hub.house_log, "System reset."), 2u);
    EXPECT_EQ(hub.house_log, key.house_log);
    EXPECT_EQ(hub.transcript, key.transcript);
}
