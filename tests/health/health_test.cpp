// The health of devices and files in the simulated house: one system log
// line when a fault begins and one when it ends, whatever the number of
// cycles between; the alarm's stages and the reset in the system log; the
// state the health report and the supervisor read.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "health/health.h"
#include "house/house.h"
#include "state/x10_state.h"
#include "vocabulary/timestamp.h"
#include "support/workdir.h"

namespace {

constexpr double Noon = 12 * 3600.0;
// Sensor bits are active low: an opening or motion clears its bit, so 255 is the house at rest and
// this is 253. Conditions are combined with &: 253 & 239 = 237 has both bits clear.
constexpr uint8_t Downstairs_open = 255 & ~2;
constexpr uint8_t Living_motion = 255 & ~16;

const char* severity_name(LogSeverity s) {
    switch (s) {
        case LogSeverity::alert: return "alert";
        case LogSeverity::error: return "error";
        case LogSeverity::warning: return "warning";
        case LogSeverity::notice: return "notice";
    }
    return "?";
}

// "severity text" of each system log line, without the reset lines, which
// every run has.
std::vector<std::string> fault_lines(const sim::House& h) {
    std::vector<std::string> out;
    for (const auto& l : h.system_log.lines)
        if (l.text != "System reset.") out.push_back(std::string(severity_name(l.severity)) + " " + l.text);
    return out;
}

std::string state_of(const sim::House& h, const std::string& device) {
    // find, not [], since the map is const here and [] would insert the device; an unknown name
    // gives a text that makes the failed comparison readable.
    auto it = h.controller.health.devices.find(device);
    return it == h.controller.health.devices.end() ? "(not watched)" : it->second.state;
}

// "(... since T)" of a fault's end at hh:mm:ss on the test's day.
std::string since(int hour, int minute, int second) {
    return " since " + timestamp_text({2025, 1, 15, hour, minute, second}) + ")";
}

// A calibration in TEMP.INI, so the game port is expected.
void write_temp_ini() {
    // The path is relative, so a WorkDir must already be in place, and the file must be written
    // before the house first runs. The temporary stream closes at the end of the statement.
    std::ofstream("temp.ini") << "1000,200,4.595E-4,1.16E-4,4.477E-8,1000,200,4.595E-4,1.16E-4,4.477E-8,"
                                 "1000,200,4.595E-4,1.16E-4,4.477E-8,1000,200,4.595E-4,1.16E-4,4.477E-8\r\n";
}

}  // namespace

TEST(Health, AFaultIsLoggedWhenItBeginsAndWhenItEndsNeverEachCycle) {
    struct Case {
        const char* name;
        std::function<void(sim::House&)> set_up;  // before the start (the A/D card is there)
        std::function<void(sim::House&)> fault;   // at 10 s
        std::function<void(sim::House&)> mend;    // at 200 s; none: lasts
        std::vector<std::string> lines;
        const char* device;
        const char* state_at_end;
    };
    const Case cases[] = {
        {"disk read-only: the directory, and the snapshot of the opening",
         [](sim::House&) {},
         [](sim::House& h) {
             h.disk.set_state(sim::DiskState::readonly);
             h.at(20, [](sim::House& x) { x.set_sensors(Downstairs_open); });
         },
         [](sim::House& h) { h.disk.set_state(sim::DiskState::ok); },
         {"error working directory: not writable", "error menu<n>.log: not writable", "error house.log: not writable",
          "alert Bell activated. (started by downstairs_doors_windows)",
          "notice working directory: ok again (not writable" + since(12, 0, 10),
          "notice house.log: ok again, 3 lines lost (not writable" + since(12, 0, 30)},
         "working directory",
         "ok"},
        {"disk full: HOUSE.LOG loses the alarm's lines",
         [](sim::House&) {},
         [](sim::House& h) {
             h.disk.set_state(sim::DiskState::full);
             h.at(20, [](sim::House& x) { x.set_sensors(Downstairs_open & Living_motion); });
         },
         nullptr,
         {"error menu<n>.log: full", "error house.log: full",
          "alert Bell activated. (started by downstairs_doors_windows)",
          "alert Bell + Horn1 activated. (started by downstairs_doors_windows)",
          "alert Bell + Horn1 + Horn2 activated. (started by downstairs_doors_windows)",
          "alert Aux alarm activated. (started by downstairs_doors_windows)"},
         "house.log",
         "full"},
        {"a FIFO in HOUSE.LOG's place",
         [](sim::House&) { ASSERT_EQ(::mkfifo("house.log", 0644), 0); },
         [](sim::House&) {},
         nullptr,
         {"error house.log: not a regular file"},
         "house.log",
         "not a regular file"},
        {"a second name for HOUSE.LOG",
         [](sim::House&) {
             std::ofstream("house.log") << "";
             ASSERT_EQ(::link("house.log", "elsewhere.log"), 0);
         },
         [](sim::House&) {},
         nullptr,
         {"error house.log: hard link refused"},
         "house.log",
         "hard link refused"},
        {"COM2 missing from the start",
         [](sim::House& h) { h.serial.com2_absent = true; },
         [](sim::House&) {},
         nullptr,
         {"warning COM2: missing"},
         "COM2",
         "missing"},
        // Each change of the door lock is logged and sent on COM2.
        {"COM2 pulled and plugged back",
         [](sim::House&) {},
         [](sim::House& h) {
             h.serial.lost[2] = true;
             h.at(20, [](sim::House& x) { x.set_sensors(255 & ~1); });
             h.at(40, [](sim::House& x) { x.set_sensors(255); });
         },
         [](sim::House& h) {
             h.serial.lost[2] = false;
             h.set_sensors(255 & ~1);
         },
         {"warning COM2: gone", "notice COM2: ok again (gone" + since(12, 0, 30)},
         "COM2",
         "ok"},
        {"printer jammed under the printer copy",
         [](sim::House&) {},
         [](sim::House& h) {
             h.printer.jammed = true;
             h.press("alt-p");
             h.at(20, [](sim::House& x) { x.set_sensors(Downstairs_open); });
         },
         nullptr,
         {"warning printer: missing", "alert Bell activated. (started by downstairs_doors_windows)"},
         "printer",
         "missing"},
        {"no speaker",
         [](sim::House& h) { h.speaker.absent = true; },
         [](sim::House&) {},
         nullptr,
         {"warning speaker: missing"},
         "speaker",
         "missing"},
        // Read at start-up and then every 900 cycles.
        {"A/D card missing at the start, put in later",
         [](sim::House& h) { h.ad_card_absent(); },
         [](sim::House&) {},
         [](sim::House& h) { h.ad_card_present(); },
         {"warning A/D card: absent", "notice A/D card: ok again (absent" + since(12, 0, 2)},
         "A/D card",
         "ok"},
        // The monitor polls it each cycle; silent at 10 s, answering at 200 s.
        {"X-10 interface falls silent, then answers again",
         [](sim::House& h) {
             h.x10_at(0x378);
             h.at(5, [](sim::House& x) { x.press("alt-x"); });
         },
         [](sim::House& h) { h.x10_silent(); },
         [](sim::House& h) { h.x10_at(0x378); },
         {"warning X-10 interface: not answering", "notice X-10 interface: ok again (not answering" + since(12, 0, 13)},
         "X-10 interface",
         "ok"},
        // An X-10 interface that this directory has never seen answer: a
        // house without one, no fault; one it has seen: a fault.
        {"no X-10 interface, none ever here",
         [](sim::House& h) { h.x10_absent(); },
         [](sim::House&) {},
         nullptr,
         {"notice X-10 interface: not found"},
         "X-10 interface",
         "not found"},
        {"no X-10 interface, one here before",
         [](sim::House& h) {
             h.x10_absent();
             std::ofstream(X10_memory_file) << "answered at 0x378\r\n";
         },
         [](sim::House&) {},
         nullptr,
         {"warning X-10 interface: absent"},
         "X-10 interface",
         "absent"},
        {"X-10 interface put in after the start",
         [](sim::House& h) { h.x10_absent(); },
         [](sim::House& h) {
             h.x10_at(0x278);
             h.press("f9");  // the reset's X-10 command probes first
         },
         nullptr,
         {"notice X-10 interface: not found", "notice X-10 interface: ok again (not found" + since(12, 0, 2)},
         "X-10 interface",
         "ok"},
        {"a calibration and no game port",
         [](sim::House&) { write_temp_ini(); },
         [](sim::House&) {},
         nullptr,
         {"warning game port: absent"},
         "game port",
         "absent"},
        {"disk full, then space again: the lines lost are counted",
         [](sim::House&) {},
         [](sim::House& h) {
             h.disk.set_state(sim::DiskState::full);
             h.at(20, [](sim::House& x) { x.set_sensors(Downstairs_open); });
             h.at(40, [](sim::House& x) { x.set_sensors(255); });
         },
         [](sim::House& h) { h.disk.set_state(sim::DiskState::ok); },
         // The opening, the bell and the closing; the reset 300 s later is
         // written.
         {"error menu<n>.log: full", "error house.log: full",
          "alert Bell activated. (started by downstairs_doors_windows)",
          "notice house.log: ok again, 3 lines lost (full" + since(12, 0, 30)},
         "house.log",
         "ok"},
        // The ordinary key buffer holds 15; the rest of what came at once is
        // dropped, and the next cycle without a drop ends the flood.
        {"a hundred keys at once",
         [](sim::House&) {},
         [](sim::House& h) {
             for (int i = 0; i < 100; ++i) h.press("a");
         },
         nullptr,
         {"warning keyboard: flooded", "notice keyboard: ok again, 85 keys dropped (flooded" + since(12, 0, 10)},
         "keyboard",
         "ok"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorkDir dir;
        sim::House h(2025, 1, 15, Noon);
        h.ad_card_present();
        h.x10_at(0x378);
        k.set_up(h);
        auto fault = k.fault;
        h.at(10, [fault](sim::House& x) { fault(x); });
        if (k.mend) {
            auto mend = k.mend;
            h.at(200, [mend](sim::House& x) { mend(x); });
        }
        h.run(1000);
        EXPECT_EQ(fault_lines(h), k.lines);
        EXPECT_EQ(state_of(h, k.device), k.state_at_end);
    }
}

TEST(Health, AlarmStagesAtAlertTheResetAtNoticeARehearsalAtNotice) {
    for (bool rehearsal : {false, true}) {
        SCOPED_TRACE(rehearsal ? "under simulate I/O" : "armed house");
        WorkDir dir;
        sim::House h(2025, 1, 15, Noon);
        h.ad_card_present();
        h.x10_at(0x378);
        if (rehearsal) {
            h.at(3, [](sim::House& x) { x.press("right"); });
            // The simulated sensor byte: downstairs open (Alt-2).
            h.at(10, [](sim::House& x) { x.press("alt-2"); });
        } else {
            h.at(10, [](sim::House& x) { x.set_sensors(Downstairs_open); });
            h.at(30, [](sim::House& x) { x.set_sensors(255); });
        }
        h.at(120, [](sim::House& x) { x.press("f9"); });
        h.run(130);
        std::vector<std::string> seen;
        for (const auto& l : h.system_log.lines) seen.push_back(std::string(severity_name(l.severity)) + " " + l.text);
        std::string stage =
            std::string(rehearsal ? "notice" : "alert") + " Bell activated. (started by downstairs_doors_windows)";
        // Start-up's reset, the bell, F9.
        EXPECT_EQ(seen, (std::vector<std::string>{"notice System reset.", stage, "notice System reset."}));
        // The journal's fields of the stage: its message id and the sensor.
        ASSERT_EQ(h.system_log.lines.size(), 3u);
        EXPECT_EQ(h.system_log.lines[1].message_id, Alarm_stage_message_id);
        EXPECT_EQ(h.system_log.lines[1].sensor, "downstairs_doors_windows");
        EXPECT_EQ(h.system_log.lines[0].message_id, "");
    }
}

TEST(Health, StatusLineCountsTheFaults) {
    WorkDir dir;
    sim::House h(2025, 1, 15, Noon);
    h.ad_card_present();
    h.serial.com2_absent = true;
    h.speaker.absent = true;
    h.at(10, [](sim::House& x) { x.set_sensors(Downstairs_open); });
    h.run(20);
    EXPECT_EQ(fault_count(h.controller), 2);
    EXPECT_EQ(house_status_line(h.controller), "armed, alarm level 1, 2 faults");
    // Bit 0 cleared is the unlocked kitchen door, which disarms the house. F9 brings the level
    // back to 0, and COM2 stays as the one fault, now in the singular.
    h.set_sensors(255 & ~1);
    h.press("f9");
    h.speaker.absent = false;
    h.run(5);
    EXPECT_EQ(house_status_line(h.controller), "disarmed, alarm level 0, 1 fault");
}

TEST(Health, ALinkAtHouseLogThatMayNotBeFollowedIsRefused) {
    // Only root can leave a link that belongs to another user.
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the link to another user";
    const passwd* other = getpwnam("nobody");
    ASSERT_NE(other, nullptr);
    WorkDir dir;
    std::ofstream("elsewhere") << "";
    ASSERT_EQ(::symlink("elsewhere", "house.log"), 0);
    ASSERT_EQ(::lchown("house.log", other->pw_uid, other->pw_gid), 0);
    sim::House h(2025, 1, 15, Noon);
    h.ad_card_present();
    h.x10_at(0x378);
    h.run(5);
    EXPECT_EQ(fault_lines(h), std::vector<std::string>{"error house.log: link refused"});
    EXPECT_EQ(whole_file("elsewhere"), "");
}
