// HOUSE.LOG, the printer copy, the log view and Alt-0, through the controller.
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logging/logging.h"
#include "support/house_fixture.h"
#include "support/permissions.h"
#include "vocabulary/alarm_record.h"

namespace {

// Drives a simulated house second by second and checks what each event leaves in house.log, on the
// printer, on the COM2 serial line and on the screen. Tests queue key presses, sensor values or
// direct changes to controller state with house.at, then house.run plays them in time order, and
// the outputs are compared afterwards or inside a callback when the state is short-lived. The log
// is met at start-up, so tests about its earlier contents or file type put it in place before a
// house runs. The later tests make writing fail and expect the serial copy to go out regardless.
class EventLog : public HouseTest {};

// Start-up logs this line at second 2, so it heads a fresh log. The layout is time, two blanks,
// date, four blanks, text and CR LF, 39 bytes here.
const std::string Reset_line = "10:00:02  03-03-2025    System reset.\r\n";

TEST_F(EventLog, LineLayoutFollowsTheLogLightsAndAutoTestToggles) {
    struct Case {
        int16_t log_lights, auto_test;
        float ticks;
        int16_t random;
        const char* fields;  // between the time's two blanks and the date
    };
    // The log lights flag governs both fields: auto test alone adds nothing, and ticks appear only
    // with both set. A minus sign takes the place of the leading blank, so 12 gives "[ 12 ]" and
    // -5 gives "[-5 ]".
    const Case cases[] = {
        {0, 0, 1234, 12, ""},
        {0, 1, 1234, 12, ""},
        {1, 0, 1234, 12, "[ 12 ]   "},
        {1, 1, 1234, -5, "( 1234 )  [-5 ]   "},
    };
    std::string expected = Reset_line;
    for (int i = 0; i < 4; ++i) {
        const Case& k = cases[i];
        house.at(3 + i, [k, i](sim::House& h) {
            Controller& hc = h.controller;
            hc.test.Log_lights_flag = k.log_lights;
            hc.test.Auto_test_flag = k.auto_test;
            hc.test.Test_ticks = k.ticks;
            hc.schedule.Random_adjust = k.random;
            log_event(hc, classify("Event " + std::to_string(i)));
            // The flags are cleared in the same callback so that they shape this one line and no
            // later one.
            hc.test.Log_lights_flag = 0;
            hc.test.Auto_test_flag = 0;
        });
        // For i = 2 this gives "10:00:05  [ 12 ]   03-03-2025    Event 2", since event i is queued
        // at second 3 + i.
        expected +=
            "10:00:0" + std::to_string(3 + i) + "  " + k.fields + "03-03-2025    Event " + std::to_string(i) + "\r\n";
    }
    house.run(8);
    // Comparing the whole file also proves that no other event was logged during the eight
    // seconds.
    EXPECT_EQ(file("house.log"), expected);
    // The event goes on to the second serial line as it was logged.
    EXPECT_EQ(lines("COM2").back(), "Event 3 0 F");
}

TEST_F(EventLog, WritingStartsOverAClosingEndOfFileByte) {
    struct Case {
        const char* before;
        const char* kept;
    };
    // The literal "a\x1A" "b" is split because a hex escape takes in as many hex digits as follow,
    // and b is one of them.
    const Case cases[] = {
        {"earlier line\r\n\x1A", "earlier line\r\n"},
        {"earlier line\r\n", "earlier line\r\n"},
        {"\x1A", ""},
        {"a\x1A"
         "b\r\n",
         "a\x1A"
         "b\r\n"},  // only a last byte 26 is written over
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(sim::escape(k.before));
        write_file("house.log", k.before);
        // A new house is built after the file is written, so its start-up finds the prepared
        // contents.
        sim::House h(2025, 3, 3, Start);
        h.run(Startup_seconds + 2);
        EXPECT_EQ(file("house.log"), k.kept + Reset_line);
    }
}

TEST_F(EventLog, PrinterCopyWhileAltPIsOnWithoutTheOptionalFields) {
    house.at(2, [](sim::House& h) {
        h.press("alt-p");
        h.controller.test.Log_lights_flag = 1;
    });
    // 254 is 255 with bit 0 cleared, which the controller reports as the kitchen door unlocked.
    // 255 at second 8 locks it again.
    house.at(4, [](sim::House& h) { h.set_sensors(254); });
    // The label has to be checked during the run, before the second alt-p hides it.
    house.at(6, [this](sim::House& h) {
        EXPECT_EQ(attr(25, 28), 2);
        EXPECT_EQ(text_at(25, 28, 19), "Logging to Printer ");
        h.press("alt-p");
    });
    house.at(8, [](sim::House& h) { h.set_sensors(255); });
    house.run(10);

    std::vector<std::string> log = log_lines();
    ASSERT_EQ(log.size(), 3u);
    const std::string& unlocked = log[1];
    // This must stop the test on a miss: find would return npos, and adding 4 to that wraps round
    // to 3, cutting the line at a meaningless place.
    ASSERT_NE(unlocked.find("]   03-03-2025    Kitchen Door UNLOCKED."), std::string::npos) << unlocked;
    // The first 10 characters are the time and its two blanks; the rest resumes after the bracket
    // and its three blanks, which leaves the line as it would be without the optional fields.
    std::string without_fields = unlocked.substr(0, 10) + unlocked.substr(unlocked.find("]   ") + 4);
    // A single printed line also shows that neither the reset before alt-p nor the locking after
    // the second alt-p was printed.
    EXPECT_EQ(lines("PRINTER"), std::vector<std::string>{without_fields});
    EXPECT_TRUE(has_line_ending(log, "Kitchen Door locked."));
    EXPECT_EQ(attr(25, 28), 0) << "hidden while the copy is off";
}

TEST_F(EventLog, AMissingPrinterLosesOnlyThePrinterCopy) {
    house.printer.absent = true;
    house.at(2, [](sim::House& h) { h.press("alt-p"); });
    house.at(4, [](sim::House& h) { h.set_sensors(254); });
    house.run(7);
    // The copy stays switched on; a missing device does not clear the flag.
    EXPECT_EQ(c.log.Printer_flag, 1);
    EXPECT_TRUE(lines("PRINTER").empty());
    EXPECT_TRUE(has_line_ending(log_lines(), "Kitchen Door UNLOCKED."));
    EXPECT_EQ(lines("COM2").back(), "Kitchen Door UNLOCKED. 0 F");
}

TEST_F(EventLog, CursorUpShowsTheLogOncePerRequest) {
    // Two presses at the same moment count as one request, so three presses in this test give two
    // listings.
    house.at(2.3, [](sim::House& h) {
        h.press("up");
        h.press("up");
    });
    house.at(5.3, [](sim::House& h) { h.press("up"); });
    house.run(8);
    EXPECT_EQ(lines("SHELL"), (std::vector<std::string>{"list house.log", "list house.log"}));
    EXPECT_EQ(c.log.View_log_flag, 0);
}

TEST_F(EventLog, AltZeroStartsFreshLogsAndDeletesOnlySnapshotFiles) {
    write_file("house.log", "old events\r\n");
    write_file("temp.log", "old temperatures\r\n");
    for (const char* name : {"menu1.log", "MENU2.LOG", "Menu12.Log", "menu.log", "menu1.txt", "amenu1.log", "keep.txt"})
        write_file(name, "x");
    // A directory and a symbolic link whose names fit the snapshot pattern must both survive, as
    // must the link's target, keep.txt.
    std::filesystem::create_directory("menu5.log");
    std::filesystem::create_symlink("keep.txt", "menu7.log");

    house.at(2, [](sim::House& h) {
        // With the printer copy on, the zero printed lines checked below mean that the new-log
        // message itself is kept off the printer.
        h.press("alt-p");
        // A count other than zero lets the last check tell "left alone" from "reset".
        h.controller.board.Alarmed_sensor_events = 3;
    });
    house.at(3, [](sim::House& h) { h.press("alt-0"); });
    size_t printed = 0;
    std::vector<std::string> sent;
    house.at(4.5, [&](sim::House&) {
        EXPECT_EQ(file("house.log"), "10:00:03  03-03-2025    New alarm log file started.\r\n");
        EXPECT_EQ(file("temp.log"), "\"Ref: basement, 1st floor, 2nd floor, outside.\"\r\n");
        EXPECT_EQ(menu_files(), (std::vector<std::string>{"menu5.log", "menu7.log"}));
        printed = lines("PRINTER").size();
        sent = lines("COM2");
    });
    house.run(5);

    EXPECT_EQ(printed, 0u);
    for (const std::string& l : sent) EXPECT_EQ(l.find("New alarm log"), std::string::npos) << "not sent: " << l;
    EXPECT_TRUE(std::filesystem::is_directory("menu5.log"));
    EXPECT_TRUE(std::filesystem::is_symlink("menu7.log"));
    for (const char* name : {"menu1.txt", "amenu1.log", "keep.txt"}) EXPECT_TRUE(exists(name)) << name;
    EXPECT_EQ(c.board.Alarmed_sensor_events, 3);
}

TEST_F(EventLog, FilesThatCannotBeWrittenChangeNothingElse) {
    // A directory at the log's name makes opening it for writing fail even for root, which mode
    // bits would not do.
    std::filesystem::create_directory("house.log");
    std::filesystem::create_directory("menu0.log");
    house.at(4, [](sim::House& h) { h.set_sensors(254); });
    house.run(8);

    EXPECT_TRUE(std::filesystem::is_empty("house.log"));
    EXPECT_TRUE(std::filesystem::is_empty("menu0.log"));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // The alarm's record, which can be written, is beside them.
    EXPECT_EQ(names, (std::vector<std::string>{Alarm_record_file, "house.log", "menu0.log"}))
        << "no temporary file is left behind";
    // The events still go out, and the controller keeps cycling.
    std::vector<std::string> sent = lines("COM2");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "System reset. 0 F"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "Kitchen Door UNLOCKED. 0 F"), sent.end());
    // The change is shown in binary: 255 XOR 254 is 1.
    EXPECT_EQ(text_at(15, 40, 9), "XOR bit 1");
    EXPECT_EQ(text_at(24, 2, 8), "10:00:07");
}

TEST_F(EventLog, ALineThatDoesNotFitIsNotLeftHalfWritten) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with an error the controller can handle.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    std::string before;
    house.at(3, [&](sim::House& h) {
        // A size limit just past the end lets only part of the next line out.
        before = file("house.log");
        // The log is 39 bytes, so the limit is 49 and only the next line's time and two blanks
        // would fit. Lowering the soft limit alone keeps the hard limit, so the old value can be
        // restored.
        rlimit tight{before.size() + 10, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &tight);
        h.set_sensors(254);
    });
    house.at(5, [&](sim::House&) { setrlimit(RLIMIT_FSIZE, &saved); });
    house.run(6);
    // Limit and signal handler belong to the whole process and would carry over into later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);

    EXPECT_EQ(before, Reset_line);
    EXPECT_EQ(file("house.log"), before);
    EXPECT_EQ(lines("COM2").back(), "Kitchen Door UNLOCKED. 0 F");
}

TEST_F(EventLog, AReadOnlyDirectoryChangesNothingElse) {
    {
        PermissionsBindRoot as_everyone;
        // Root normally ignores mode bits, so without this guard in force the read-only directory
        // would not stop any write.
        ASSERT_TRUE(as_everyone.holds());
        ASSERT_EQ(::chmod(".", 0555), 0);
        house.at(4, [](sim::House& h) { h.set_sensors(254); });
        house.at(6, [](sim::House& h) { h.press("alt-0"); });
        house.run(8);
    }
    ::chmod(".", 0755);

    EXPECT_TRUE(std::filesystem::is_empty("."));
    std::vector<std::string> sent = lines("COM2");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "Kitchen Door UNLOCKED. 0 F"), sent.end());
    EXPECT_EQ(text_at(24, 2, 8), "10:00:07");
}

TEST_F(EventLog, ALinkAtHouseLogIsFollowedOnlyWhenThatIsSafe) {
    // A link is followed when it belongs to the controller's own user (or
    // root), and only to a regular file that is already there, not on
    // through a second link. A hard link is never written through.
    struct Case {
        // This text also selects the case to skip when not root: the loop looks for "another user"
        // in it, so rewording it can change what runs.
        const char* what;
        void (*make)();
        void (*check)();
    };
    const Case cases[] = {
        {"the operator's link to a log file elsewhere",
         [] {
             write_file("elsewhere/house.log", "");
             std::filesystem::create_symlink("elsewhere/house.log", "house.log");
         },
         [] { EXPECT_EQ(file("elsewhere/house.log"), Reset_line); }},
        {"nor a link to another link",
         [] {
             write_file("elsewhere/house.log", "");
             std::filesystem::create_symlink("house.log", "elsewhere/again");
             std::filesystem::create_symlink("elsewhere/again", "house.log");
         },
         [] { EXPECT_EQ(file("elsewhere/house.log"), ""); }},
        {"a dangling link creates nothing",
         [] { std::filesystem::create_symlink("elsewhere/missing.log", "house.log"); },
         [] { EXPECT_FALSE(exists("elsewhere/missing.log")); }},
        {"a link to a FIFO is not written",
         [] {
             // Opening a FIFO for writing normally blocks until a reader comes, so a log opened
             // carelessly here would hang the run.
             ASSERT_EQ(::mkfifo("elsewhere/fifo", 0644), 0);
             std::filesystem::create_symlink("elsewhere/fifo", "house.log");
         },
         [] { EXPECT_TRUE(std::filesystem::is_fifo("elsewhere/fifo")); }},
        {"a hard link to a file elsewhere is not written",
         [] {
             write_file("elsewhere/house.log", "");
             // A hard link is a regular file like its target; only the link count, 2 here, tells
             // them apart.
             std::filesystem::create_hard_link("elsewhere/house.log", "house.log");
         },
         [] { EXPECT_EQ(file("elsewhere/house.log"), ""); }},
        {"nor a FIFO in its place", [] { ASSERT_EQ(::mkfifo("house.log", 0644), 0); },
         [] { EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status("house.log"))); }},
        {"another user's link is not followed",
         [] {
             write_file("elsewhere/house.log", "");
             std::filesystem::create_symlink("elsewhere/house.log", "house.log");
             const passwd* other = getpwnam("nobody");
             ASSERT_NE(other, nullptr);
             // lchown changes the owner of the link itself, where chown would change the file it
             // names.
             ASSERT_EQ(::lchown("house.log", other->pw_uid, other->pw_gid), 0);
         },
         [] { EXPECT_EQ(file("elsewhere/house.log"), ""); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (std::string(k.what).find("another user") != std::string::npos && geteuid() != 0) {
            std::printf("skipped: %s (needs root to give a link to another user)\n", k.what);
            continue;
        }
        std::filesystem::remove_all("elsewhere");
        // remove takes away the link and not its target, which leaves the name free for the next
        // case.
        std::filesystem::remove("house.log");
        std::filesystem::create_directory("elsewhere");
        k.make();
        sim::House h(2025, 3, 3, Start);
        h.run(3);
        k.check();
        // The event went on to the serial line all the same.
        auto sent = h.lines("COM2");
        EXPECT_NE(std::find_if(sent.begin(), sent.end(),
                               [](const std::string& l) { return l.find("System reset.") != std::string::npos; }),
                  sent.end());
    }
}

}  // namespace
