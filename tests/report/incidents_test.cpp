// The alarms of a working directory: told from the alarm's record of a
// rehearsed house, and from HOUSE.LOG alone for a directory without one
// (where each starts, who joins, the stages, how it ends); and what the
// record says went wrong with itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "report/incidents.h"
#include "report/report.h"
#include "support/scenario_run.h"
#include "support/workdir.h"

namespace {

// "hh:mm:ss text" lines of 03-15-2025 as the controller logs them.
HouseLog log_of(std::initializer_list<const char*> lines) {
    // The bytes go through the same reader as a real file. Each line is cut by position: the first
    // 8 characters are the time, the next is skipped, and the text starts at the tenth, so an hour
    // written with one digit would spoil the line.
    std::string bytes;
    for (const char* line : lines) bytes += std::string(line, 8) + "  03-15-2025    " + (line + 9) + "\r\n";
    HouseLog log = read_house_log(bytes);
    // A mistyped case line fails here instead of dropping out of the log unseen. It is EXPECT
    // because an ASSERT can only stand in a function that returns nothing.
    EXPECT_TRUE(log.problems.empty());
    return log;
}

// Only the time of day is printed, so moments on different days would look alike; each case told
// this way stays within one day.
std::string at(long moment) { return time_text(seconds_of_moment(moment)); }

// One alarm in a line: its start and sensors, who joined, the stages, the
// bell cycles, how the clearance stood, how it ended and how long it took.
std::string told(const Incident& i) {
    std::string out = at(i.start);
    // An alarm known only by its sirens has no starting sensor and gets a dash, as in "07:05:11 -
    // |bell_horns@07:05:11", where the sirens sound again after the controller's reset.
    if (i.started_by.empty()) out += " -";
    for (int n : i.started_by) out += std::string(" ") + Sensor_words[n].active_event;
    for (const Incident::Joined& j : i.joined)
        out += std::string(" +") + Sensor_words[j.sensor].active_event + "@" + at(j.at);
    for (const Incident::Reached& r : i.stages) out += std::string(" |") + stage_name(r.stage) + "@" + at(r.at);
    if (i.bell_cycles) out += " cycles " + std::to_string(i.bell_cycles);
    if (i.without_clearance) out += " without-clearance";
    else if (i.clearance != Clearance::none) out += std::string(" clearance-") + clearance_name(i.clearance);
    if (i.rehearsal) out += " rehearsal";
    // Indexed by the value of IncidentEnd, so the words must stand in the order of its
    // enumerators, with one for each.
    const char* ends[] = {"reset", "disarmed", "new-record", "still-on"};
    out += std::string(" ") + ends[static_cast<int>(i.end_by)];
    if (i.end_by == IncidentEnd::reset) out += std::string("-") + reset_cause_name(i.why);
    return out + " " + std::to_string(i.end - i.start) + "s";
}

std::vector<std::string> told_all(const std::vector<Incident>& incidents) {
    std::vector<std::string> out;
    for (const Incident& i : incidents) out.push_back(told(i));
    return out;
}

// Events go in one at a time in file order, and finish ends an alarm that is still on at the
// moment of the last event. That is why the still-on case, opened at 20:01:00 with its last line
// at 20:01:30, lasts 30 s. An empty log has no last event to ask, so 0 is passed.
std::vector<std::string> told_from_log(const HouseLog& log) {
    LogIncidents finder;
    for (const HouseEvent& e : log.events) finder.take(e);
    return told_all(finder.finish(log.events.empty() ? 0 : event_moment(log.events.back())));
}

// The start of every rehearsal: the house locked at 20:00:00, a minute
// quiet; sensor bytes as `sensors` lines: 0xFE unlocked, 0xFC unlocked
// with the downstairs door open.
const char* const Locked_minute = "start 03-15-2025 20:00:00\nsensors 0xFF\nrun 60\n";

}  // namespace

// The scripts begin where Locked_minute ends, so their first line takes effect at 20:01:00 and the
// "run" seconds add up from there: run 4, 20 and 30 put the opening at 20:01:04 and F9 at
// 20:01:54, hence 50 s. A cleared bit is an active sensor. 0xFD opens the downstairs door with the
// kitchen door locked, and 0xB9 clears bits 2 and 6 as well, for the upstairs window and motion in
// the kitchen.
TEST(Incidents, ToldFromTheAlarmRecordOfARehearsedHouse) {
    const struct Case {
        const char* name;
        std::string script;
        // Empty means that no alarm may be told at all, which the first two homecoming cases rely
        // on.
        std::vector<std::string> incidents;
    } cases[] = {
        {"a homecoming opened 6 s after unlocking, once \"OK\" showed: no alarm",
         "sensors 0xFE\nrun 6\nsensors 0xFC\nrun 20\nsensors 0xFE\nrun 30\n",
         {}},
        {"opened 10 s after unlocking: no alarm",
         "sensors 0xFE\nrun 10\nsensors 0xFC\nrun 20\nsensors 0xFE\nrun 30\n",
         {}},
        {"opened 5 s after unlocking, read open in the cycle that shows \"OK\": level 1, no siren, disarmed",
         "sensors 0xFE\nrun 5\nsensors 0xFC\nrun 20\nsensors 0xFE\nrun 30\n",
         {"20:01:05 Downstairs door/window OPEN. clearance-ok disarmed 1s"}},
        {"read open in the cycle that shows 4: an entry without clearance, until F9",
         "sensors 0xFE\nrun 4\nsensors 0xFC\nrun 20\nsensors 0xFE\nrun 30\nkey f9\nrun 5\n",
         {"20:01:04 Downstairs door/window OPEN. |bell_horns@20:01:04 without-clearance reset-f9 50s"}},
        {"opened before \"OK\" and closed before the cycle that shows 4: level 1",
         "sensors 0xFE\nrun 1\nsensors 0xFC\nrun 1\nsensors 0xFE\nrun 30\n",
         {"20:01:01 Downstairs door/window OPEN. clearance-counting disarmed 5s"}},
        {"an entry without clearance sounds on with the door closed, the loops given up and trusted again, until F9",
         "sensors 0xFE\nrun 4\nsensors 0xFC\nrun 20\nsensors 0xFE\nrun 400\nkey f9\nrun 5\n",
         {"20:01:04 Downstairs door/window OPEN. |bell_horns@20:01:04 cycles 5 without-clearance reset-f9 420s"}},
        {"armed: an opening, then a window and motion in the kitchen in one cycle join together",
         "sensors 0xFD\nrun 20\nsensors 0xB9\nrun 30\nsensors 0xFF\nrun 400\n",
         {"20:01:00 Downstairs door/window OPEN. +Upstairs window OPEN.@20:01:20 +MOTION in kitchen.@20:01:20 "
          "|bell@20:01:04 |bell_horn1@20:01:20 |bell_horns@20:01:20 |aux_alarm@20:01:44 reset-quiet_delay 349s"}},
        {"a rehearsal under simulate I/O: the window closed, then F9",
         "key right\nrun 5\nkey alt-2\nrun 10\nkey alt-2\nrun 2\nkey f9\nrun 5\n",
         {"20:01:05 Downstairs door/window OPEN. |bell@20:01:09 rehearsal reset-f9 12s"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Declared inside the loop, ahead of the scenario, so that each case has a directory of
        // its own. A shared one could carry the record of one case into the next.
        WorkDir dir;
        scenario_transcript(Locked_minute + k.script);
        ReportData data;
        std::string error;
        ASSERT_TRUE(read_working_directory(".", data, error)) << error;
        // Proves that the alarms came from the alarm's own record. Without this check, a fall back
        // to HOUSE.LOG could give the same lines and hide that the record was never read.
        ASSERT_EQ(data.record_name, Alarm_record_file);
        EXPECT_TRUE(data.record.problems.empty());
        EXPECT_EQ(told_all(data.survey.incidents), k.incidents);
    }
}

// The log says only "System reset.", so the cause has to be reckoned from the times. A reset at
// 20:02:00, 60 s after the opening, is too soon for the quiet delay and is told as F9; one at
// 20:07:00, 360 s after it, is told as the quiet delay. In auto test the delay shrinks to 10 s, so
// 17 s is already enough. The order of lines within one second is not fixed either: at 07:00:04
// the sirens stand before the opening that set them off.
TEST(Incidents, ToldFromHouseLogAloneInADirectoryWithoutTheRecord) {
    const struct Case {
        const char* name;
        HouseLog log;
        std::vector<std::string> incidents;
    } cases[] = {
        {"armed, an opening, motion, the stages, the reset 300 s after the last activity",
         log_of({"20:00:15 Kitchen Door locked.", "20:01:15 Downstairs door/window OPEN.", "20:01:19 Bell activated.",
                 "20:01:35 MOTION in living room.", "20:01:35 Bell + Horn1 activated.", "20:01:40 MOTION in kitchen.",
                 "20:01:41 MOTION in living room.", "20:01:59 Aux alarm activated.", "20:07:05 System reset."}),
         {"20:01:15 Downstairs door/window OPEN. +MOTION in living room.@20:01:35 +MOTION in kitchen.@20:01:40 "
          "|bell@20:01:19 |bell_horn1@20:01:35 |aux_alarm@20:01:59 reset-quiet_delay 350s"}},
        {"a window and motion in one line both join",
         log_of({"20:00:00 Kitchen Door locked.", "20:01:00 Downstairs door/window OPEN.", "20:01:06 Bell activated.",
                 "20:01:20 Upstairs window OPEN. MOTION in kitchen.", "20:07:00 System reset."}),
         {"20:01:00 Downstairs door/window OPEN. +Upstairs window OPEN.@20:01:20 +MOTION in kitchen.@20:01:20 "
          "|bell@20:01:06 reset-quiet_delay 360s"}},
        {"the loops given up: bell cycles, then the reset",
         log_of({"20:00:00 Kitchen Door locked.", "20:01:00 Upstairs window OPEN.", "20:01:06 Bell activated.",
                 "20:03:00 Cycle bell.", "20:04:00 Cycle bell.", "20:07:01 System reset."}),
         {"20:01:00 Upstairs window OPEN. |bell@20:01:06 cycles 2 reset-quiet_delay 361s"}},
        {"F9 sooner than the quiet delay",
         log_of({"20:00:00 Kitchen Door locked.", "20:01:00 Downstairs door/window OPEN.", "20:01:06 Bell activated.",
                 "20:02:00 System reset."}),
         {"20:01:00 Downstairs door/window OPEN. |bell@20:01:06 reset-f9 60s"}},
        {"still on at the end of the record",
         log_of({"20:00:00 Kitchen Door locked.", "20:01:00 Downstairs door/window OPEN.", "20:01:06 Bell activated.",
                 "20:01:30 Downstairs doors/windows closed."}),
         {"20:01:00 Downstairs door/window OPEN. |bell@20:01:06 still-on 30s"}},
        {"homecomings opened 5, 6 and 10 s after unlocking, nothing sounding: no alarm",
         log_of({"07:00:00 Kitchen Door UNLOCKED.", "07:00:05 Downstairs door/window OPEN.",
                 "07:00:30 Downstairs doors/windows closed.", "08:00:00 Kitchen Door locked.",
                 "09:00:00 Kitchen Door UNLOCKED.", "09:00:06 Downstairs door/window OPEN.",
                 "09:00:30 Downstairs doors/windows closed.", "10:00:00 Kitchen Door locked.",
                 "11:00:00 Kitchen Door UNLOCKED.", "11:00:10 Downstairs door/window OPEN.",
                 "11:00:30 Downstairs doors/windows closed."}),
         {}},
        {"opened before \"OK\", nothing sounding: over once the clearance is done",
         log_of({"07:00:00 Kitchen Door UNLOCKED.", "07:00:02 Downstairs door/window OPEN.",
                 "07:00:03 Downstairs doors/windows closed.", "07:10:00 Kitchen Door locked."}),
         {"07:00:02 Downstairs door/window OPEN. clearance-counting disarmed 5s"}},
        {"read open in the cycle that shows 4: the sirens logged first, latched until F9",
         log_of({"07:00:00 Kitchen Door UNLOCKED.", "07:00:04 Bell + Horn1 + Horn2 activated.",
                 "07:00:04 Downstairs door/window OPEN.", "07:00:30 Downstairs doors/windows closed.",
                 "07:01:00 System reset."}),
         {"07:00:04 Downstairs door/window OPEN. |bell_horns@07:00:04 without-clearance reset-f9 56s"}},
        {"an entry without clearance stays latched through the controller's reset until F9",
         log_of({"07:00:00 Kitchen Door UNLOCKED.", "07:00:03 Downstairs door/window OPEN.",
                 "07:00:04 Bell + Horn1 + Horn2 activated.", "07:00:30 Downstairs doors/windows closed.",
                 "07:05:10 System reset.", "07:05:11 Bell + Horn1 + Horn2 activated.", "07:06:00 System reset.",
                 "07:09:00 Downstairs door/window OPEN."}),
         {"07:00:03 Downstairs door/window OPEN. |bell_horns@07:00:04 without-clearance reset-quiet_delay 307s",
          "07:05:11 - |bell_horns@07:05:11 without-clearance reset-f9 49s"}},
        {"a log that begins with the house armed: the opening before the first stage started it",
         log_of({"20:01:00 Downstairs door/window OPEN.", "20:01:06 Bell activated.", "20:07:00 System reset."}),
         {"20:01:00 Downstairs door/window OPEN. |bell@20:01:06 reset-quiet_delay 360s"}},
        {"in auto test the quiet delay is 10 s; toggling auto test restarts the loop",
         log_of({"20:00:00 System in auto test mode. ", "20:00:01 System reset.", "20:00:05 Kitchen Door locked.",
                 "20:01:00 Downstairs door/window OPEN.", "20:01:06 Bell activated.", "20:01:17 System reset.",
                 "20:02:00 Upstairs window OPEN.", "20:02:03 System out of auto test mode. ",
                 "20:02:03 System reset."}),
         {"20:01:00 Downstairs door/window OPEN. |bell@20:01:06 reset-quiet_delay 17s",
          "20:02:00 Upstairs window OPEN. reset-restart 3s"}},
    };
    for (const Case& k : cases) EXPECT_EQ(told_from_log(k.log), k.incidents) << k.name;
}

// The same rehearsed alarm told from the record and, the record taken away,
// from HOUSE.LOG: the page says which.
TEST(Incidents, ThePageSaysWhichRecordItToldTheAlarmsFrom) {
    WorkDir dir;
    // 0xED clears bit 4 besides the door's bit 1, which adds motion in the living room. The house
    // is rehearsed once, so both passes read the same HOUSE.LOG.
    scenario_transcript(std::string(Locked_minute) +
                        "sensors 0xFD\nrun 20\nsensors 0xED\nrun 30\nsensors 0xFF\nrun 400\n");
    // The pass with the record has to come first, because the second one deletes it and nothing
    // writes it again.
    for (bool with_record : {true, false}) {
        SCOPED_TRACE(with_record ? "with the record" : "without it");
        if (!with_record) std::filesystem::remove(Alarm_record_file);
        ReportData data;
        std::string error;
        ASSERT_TRUE(read_working_directory(".", data, error)) << error;
        const std::vector<Incident>& alarms = data.survey.incidents;
        // One expected line serves both passes, so what is reckoned from HOUSE.LOG has to agree to
        // the second with what the alarm recorded, down to the stages and the cause of the reset.
        EXPECT_EQ(told_all(alarms),
                  std::vector<std::string>{"20:01:00 Downstairs door/window OPEN. +MOTION in living room.@20:01:20 "
                                           "|bell@20:01:04 |bell_horn1@20:01:20 |bell_horns@20:01:20 "
                                           "|aux_alarm@20:01:44 reset-quiet_delay 349s"});
        std::string summary = incident_summary(data, PagePlan{}, alarms, data.survey.house);
        EXPECT_NE(summary.find(with_record ? "Told from the alarm record, alarm-record.log."
                                           : "Told from house.log alone: the directory has no alarm record"),
                  std::string::npos)
            << summary;
    }
}

TEST(Incidents, DaysWithoutALineAndTheClockGoingBack) {
    HouseLog log = read_house_log(
        "01:00:00  03-14-2025    System OK\r\n"
        "01:00:00  03-15-2025    System OK\r\n"
        "01:00:00  03-17-2025    System OK\r\n"
        "12:00:00  03-17-2025    Kitchen Door locked.\r\n"
        "11:00:00  03-17-2025    Kitchen Door UNLOCKED.\r\n"
        "01:00:00  03-21-2025    System OK\r\n");
    LogFacts facts = facts_of(log.events);
    auto silent = facts.silent_days();
    ASSERT_EQ(silent.size(), 2u);
    EXPECT_EQ(date_text(date_of_day(silent[0].first)), "03-16-2025");
    // A run of silent days is held as its first and last day, both included, so a single day has
    // the two equal.
    EXPECT_EQ(silent[0].first, silent[0].second);
    EXPECT_EQ(date_text(date_of_day(silent[1].first)), "03-18-2025");
    EXPECT_EQ(date_text(date_of_day(silent[1].second)), "03-20-2025");
    ASSERT_EQ(facts.steps_back.size(), 1u);
    // The line named is the one with the earlier time, not the one above it, counted from 1.
    EXPECT_EQ(facts.steps_back[0].line, 5);
    EXPECT_EQ(facts.steps_back_count, 1);
}
