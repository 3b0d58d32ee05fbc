// The alarms told from HOUSE.LOG: where each starts, who joins, the stages,
// how it ends; and what the record says went wrong with itself.
#include <gtest/gtest.h>

#include "report/incidents.h"

namespace {

// "hh:mm:ss text" lines of 03-15-2025 as the controller logs them.
HouseLog log_of(std::initializer_list<const char*> lines) {
    std::string bytes;
    // The first 8 characters are the time and the text starts at 9, so each string needs at least
    // that many. "20:01:06 Bell activated." becomes "20:01:06  03-15-2025    Bell activated." with
    // CR LF.
    for (const char* line : lines) bytes += std::string(line, 8) + "  03-15-2025    " + (line + 9) + "\r\n";
    HouseLog log = read_house_log(bytes);
    // Catches a mistyped line here, before it shows up as a puzzling difference between incidents.
    EXPECT_TRUE(log.problems.empty());
    return log;
}

// Puts an incident on one line, so a case can state all it expects as text: start and starter ("-"
// if none), those who joined after "+", stages after "|", then the cycles, the clearance, the end
// and the length.
std::string told(const Incident& i) {
    std::string out = time_text(i.start->seconds) + " " + (i.started_by.empty() ? "-" : i.started_by);
    for (const HouseEvent* e : i.joined) out += " +" + e->text;
    // Only the first word of a stage is kept, so "Bell + Horn1 activated." at 20:01:35 becomes
    // "Bell@20:01:35", just like the bell alone.
    for (const HouseEvent* e : i.stages) out += " |" + e->text.substr(0, e->text.find(' ')) + "@" + time_text(e->seconds);
    if (i.bell_cycles) out += " cycles " + std::to_string(i.bell_cycles);
    if (i.without_clearance) out += " without-clearance";
    // Indexed by the number of the end value, so the names must stay in the order of that enum,
    // and a new value needs a name here.
    const char* ends[] = {"quiet-delay", "f9", "restart", "still-on"};
    return out + " " + ends[static_cast<int>(i.end)] + " " + std::to_string(i.seconds) + "s";
}

// How an alarm ended is worked out from the time before the reset. In the F9 case the reset comes
// 54 s after the bell, short of 300 s, so someone pressed the key. With bell cycles it comes 181 s
// after the last "Cycle bell." but 355 s after the bell and still counts as the quiet delay, so
// cycles do not restart the wait. Nor do closings: 07:05:10 is only 280 s after the doors closed.
TEST(Incidents, EachAlarmFromItsFirstOpeningToItsEnd) {
    const struct Case {
        const char* name;
        // The log is kept in the table because incidents point at its events; it must live as long
        // as they are used.
        HouseLog log;
        std::vector<std::string> incidents;
    } cases[] = {
        {"armed, an opening, motion, the stages, the reset 300 s after the last activity",
         log_of({"20:00:15 Kitchen Door locked.", "20:01:15 Downstairs door/window OPEN.", "20:01:19 Bell activated.",
                 "20:01:35 MOTION in living room.", "20:01:35 Bell + Horn1 activated.", "20:01:40 MOTION in kitchen.",
                 "20:01:41 MOTION in living room.", "20:01:59 Aux alarm activated.", "20:07:05 System reset."}),
         {"20:01:15 Downstairs door/window OPEN. +MOTION in living room. +MOTION in kitchen. |Bell@20:01:19 "
          "|Bell@20:01:35 |Aux@20:01:59 quiet-delay 350s"}},
        {"the loops given up: bell cycles, then the reset",
         log_of({"20:00:00 Kitchen Door locked.", "20:01:00 Upstairs window OPEN.", "20:01:06 Bell activated.",
                 "20:03:00 Cycle bell.", "20:04:00 Cycle bell.", "20:07:01 System reset."}),
         {"20:01:00 Upstairs window OPEN. |Bell@20:01:06 cycles 2 quiet-delay 361s"}},
        {"F9 sooner than the quiet delay",
         log_of({"20:00:00 Kitchen Door locked.", "20:01:00 Downstairs door/window OPEN.", "20:01:06 Bell activated.",
                 "20:02:00 System reset."}),
         {"20:01:00 Downstairs door/window OPEN. |Bell@20:01:06 f9 60s"}},
        {"still on at the end of the record",
         log_of({"20:00:00 Kitchen Door locked.", "20:01:00 Downstairs door/window OPEN.", "20:01:06 Bell activated.",
                 "20:01:30 Downstairs doors/windows closed."}),
         {"20:01:00 Downstairs door/window OPEN. |Bell@20:01:06 still-on 30s"}},
        {"disarmed: openings alarm nobody",
         log_of({"07:00:00 Kitchen Door UNLOCKED.", "07:00:20 Downstairs door/window OPEN.",
                 "07:00:30 Downstairs doors/windows closed.", "07:10:00 Kitchen Door locked."}),
         {}},
        {"an entry without clearance stays latched through the controller's reset until F9",
         log_of({"07:00:00 Kitchen Door UNLOCKED.", "07:00:03 Downstairs door/window OPEN.",
                 "07:00:04 Bell + Horn1 + Horn2 activated.", "07:00:30 Downstairs doors/windows closed.",
                 "07:05:10 System reset.", "07:05:11 Bell + Horn1 + Horn2 activated.", "07:06:00 System reset.",
                 "07:09:00 Downstairs door/window OPEN."}),
         {"07:00:03 Downstairs door/window OPEN. |Bell@07:00:04 without-clearance quiet-delay 307s",
          "07:05:11 - |Bell@07:05:11 without-clearance f9 49s"}},
        {"a log that begins with the house armed: the opening before the first stage started it",
         log_of({"20:01:00 Downstairs door/window OPEN.", "20:01:06 Bell activated.", "20:07:00 System reset."}),
         {"20:01:00 Downstairs door/window OPEN. |Bell@20:01:06 quiet-delay 360s"}},
        {"in auto test the quiet delay is 10 s; toggling auto test restarts the loop",
         log_of({"20:00:00 System in auto test mode. ", "20:00:01 System reset.", "20:00:05 Kitchen Door locked.",
                 "20:01:00 Downstairs door/window OPEN.", "20:01:06 Bell activated.", "20:01:17 System reset.",
                 "20:02:00 Upstairs window OPEN.", "20:02:03 System out of auto test mode. ", "20:02:03 System reset."}),
         {"20:01:00 Downstairs door/window OPEN. |Bell@20:01:06 quiet-delay 17s",
          "20:02:00 Upstairs window OPEN. restart 3s"}},
    };
    for (const Case& k : cases) {
        std::vector<Incident> found = find_incidents(k.log.events);
        std::vector<std::string> texts;
        for (const Incident& i : found) texts.push_back(told(i));
        // Compares the whole list, so an extra alarm, a missing one or a wrong order fails too;
        // the disarmed house must give an empty list.
        EXPECT_EQ(texts, k.incidents) << k.name;
    }
}

TEST(Incidents, DaysWithoutALineAndTheClockGoingBack) {
    // Written out in full because log_of puts every line on one date.
    HouseLog log = read_house_log(
        "01:00:00  03-14-2025    System OK\r\n"
        "01:00:00  03-15-2025    System OK\r\n"
        "01:00:00  03-17-2025    System OK\r\n"
        "12:00:00  03-17-2025    Kitchen Door locked.\r\n"
        "11:00:00  03-17-2025    Kitchen Door UNLOCKED.\r\n"
        "01:00:00  03-21-2025    System OK\r\n");
    auto silent = silent_days(log.events);
    // Each gap is a pair of first and last silent day, both included. From the 15th to the 17th
    // only the 16th is silent, so both are the same; from the 17th to the 21st it is the 18th to
    // the 20th. The 14th and 15th follow each other and give none.
    ASSERT_EQ(silent.size(), 2u);
    EXPECT_EQ(date_text(date_of_day(silent[0].first)), "03-16-2025");
    EXPECT_EQ(silent[0].first, silent[0].second);
    EXPECT_EQ(date_text(date_of_day(silent[1].first)), "03-18-2025");
    EXPECT_EQ(date_text(date_of_day(silent[1].second)), "03-20-2025");
    auto back = clock_steps_back(log.events);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->line, 5);
}

}  // namespace
