// The alarm's record as a format: a line written and read back, what a
// reader refuses and passes over, and which change a line names.
#include <gtest/gtest.h>

#include "vocabulary/alarm_record.h"

namespace {

// Builds the status behind Latched_line. Fields not set here keep their defaults, which the line
// spells as door=unlocked and loops=trusted. A value changed here has to be changed in that text
// too, or the comparison of the two fails.
AlarmStatus latched_entry() {
    AlarmStatus s;
    s.alarm = AlarmValue::triggered;
    s.level = 3;
    // Sensors go in by number: 1 is written as downstairs_doors_windows, 6 as kitchen_motion.
    s.sensors.add(1);
    s.sensors.add(6);
    // Stages are a set of separate bits, so bell_horns does not bring bell or bell_horn1 with it
    // and the line lists it alone.
    s.stages = stage_bit(SirenStage::bell_horns);
    // Step 5 is the last one before the OK at 6, so the line still says clearance=counting.
    s.door_step = 5;
    s.latched = true;
    s.test.simulate = true;
    return s;
}

// Kept without a line end: record_line adds "\r\n", while parse_record_line is given the bare
// line. The literals join into one, so each piece but the last must end in the blank that parts
// two words.
const char* const Latched_line =
    "2025-03-15T20:01:04+01:00 stage alarm=triggered level=3 sensors=downstairs_doors_windows,kitchen_motion "
    "stage=bell_horns stages=bell_horns door=unlocked door_step=5 clearance=counting latched=yes loops=trusted "
    "test=simulate why=- lost=2";

}  // namespace

TEST(AlarmRecordLine, WrittenAndReadBack) {
    AlarmRecordLine line;
    line.time = "2025-03-15T20:01:04+01:00";
    line.change = AlarmChange::stage;
    line.status = latched_entry();
    // The stage this line reports, written as stage=, apart from the set in the status that is
    // written as stages=.
    line.stage = SirenStage::bell_horns;
    line.lost = 2;
    EXPECT_EQ(record_line(line), std::string(Latched_line) + "\r\n");

    AlarmRecordLine read;
    std::string what;
    ASSERT_TRUE(parse_record_line(Latched_line, read, what)) << what;
    EXPECT_EQ(read.time, line.time);
    // The local fields hold the wall time as written, not converted to UTC: 20:01:04+01:00 gives
    // hour 20, not 19.
    EXPECT_EQ(read.local.year, 2025);
    EXPECT_EQ(read.local.hour, 20);
    EXPECT_EQ(read.local.second, 4);
    // Writing the parsed line out again compares all its words at once, so a field lost or altered
    // in parsing shows up here.
    EXPECT_EQ(record_line(read), record_line(line));
    EXPECT_EQ(read.status.sensors[0], 1);
    EXPECT_EQ(read.status.sensors[1], 6);

    // A reset names its cause; a later release's words are passed over.
    ASSERT_TRUE(
        parse_record_line("2025-03-15T20:06:04-05:00 reset alarm=armed level=0 sensors=- stage=- stages=- "
                          "door=locked door_step=0 clearance=none latched=no loops=trusted test=- why=f9 "
                          "hub=remote",
                          read, what))
        << what;
    // The same object is parsed into a second time, so these checks also show that nothing of the
    // first line lingers: its two sensors are gone after sensors=-. The text has no lost= word,
    // which a line may leave out.
    EXPECT_EQ(read.change, AlarmChange::reset);
    EXPECT_EQ(read.why, ResetCause::f9);
    EXPECT_EQ(read.status.alarm, AlarmValue::armed);
    EXPECT_TRUE(read.status.locked);
    EXPECT_TRUE(read.status.sensors.empty());
}

TEST(AlarmRecordLine, WhatIsNoLineOfTheRecord) {
    const std::string good(Latched_line);
    // Spoils one spot of the good line and leaves the rest valid, so a refusal has one cause. The
    // first match is replaced, and the text looked for has to be there: otherwise find gives npos
    // and replace throws std::out_of_range.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string line = good;
        line.replace(line.find(from), from.size(), to);
        return line;
    };
    // Levels 4 and -1 lie just outside 0 to 3, and T25: has the right shape but names no hour. A
    // sensor or test word given twice is refused, and the comma in "stages=bell," leaves an empty
    // name. A bare "loops" is refused, although an unknown word with a value, such as hub=remote,
    // is passed over.
    const struct Case {
        std::string line;
        const char* what;
    } cases[] = {
        {"", "no moment with its UTC offset at the start"},
        {with("2025-03-15T20:01:04+01:00", "2025-03-15 20:01:04"), "no moment with its UTC offset at the start"},
        {with("T20:", "T25:"), "no moment with its UTC offset at the start"},
        {with(" stage alarm", " fire alarm"), "unknown change: fire"},
        {with("level=3", "level=4"), "bad value: level=4"},
        {with("level=3", "level=-1"), "bad value: level=-1"},
        {with("kitchen_motion", "garage_motion"), "bad value: sensors=downstairs_doors_windows,garage_motion"},
        {with("kitchen_motion", "downstairs_doors_windows"),
         "bad value: sensors=downstairs_doors_windows,downstairs_doors_windows"},
        {with("stages=bell_horns", "stages=bell,"), "bad value: stages=bell,"},
        {with("latched=yes", "latched=maybe"), "bad value: latched=maybe"},
        {with("test=simulate", "test=simulate,simulate"), "bad value: test=simulate,simulate"},
        {with("why=-", "why=whim"), "bad value: why=whim"},
        {with(" door=unlocked", ""), "no door="},
        {with(" loops=trusted", " loops"), "not a key=value word: loops"},
    };
    for (const Case& k : cases) {
        AlarmRecordLine line;
        std::string what;
        EXPECT_FALSE(parse_record_line(k.line, line, what)) << k.line;
        EXPECT_EQ(what, k.what) << k.line;
    }
}

// When several fields differ, one change is named by precedence. An entry that goes from level 0
// to 3, latches and unlocks is latched, not alarm or unlocked; level 1 to 2 with sensor 4 added is
// joined, not level.
TEST(AlarmRecordLine, TheChangeALineNames) {
    AlarmStatus armed;
    armed.alarm = AlarmValue::armed;
    armed.locked = true;
    // Each call alters a fresh copy of armed, so no case affects another. The parameter is auto
    // because every lambda has a type of its own.
    auto from_armed = [&](auto change) {
        AlarmStatus s = armed;
        change(s);
        return s;
    };
    // A door step matters at two crossings: 5 to 6 is clearance_ok and 6 to 7 is clearance_done,
    // while 2 to 3 is no change. Neither is a sensor dropped from the list, nor the alarm value
    // differing by itself.
    const struct Case {
        const char* name;
        AlarmStatus before, now;
        bool changed;
        AlarmChange change;
    } cases[] = {
        {"nothing", armed, armed, false, AlarmChange::reset},
        {"a siren tested is no change", armed, from_armed([](AlarmStatus& s) { s.alarm = AlarmValue::triggered; }),
         false, AlarmChange::reset},
        {"a level raised with its sensor: the alarm begins", armed,
         from_armed([](AlarmStatus& s) { s.level = 1, s.sensors.add(2), s.alarm = AlarmValue::pending; }), true,
         AlarmChange::alarm},
        {"an entry latched as its level rises", armed,
         from_armed([](AlarmStatus& s) { s.level = 3, s.latched = true, s.locked = false; }), true,
         AlarmChange::latched},
        {"motion joins", from_armed([](AlarmStatus& s) { s.level = 1, s.sensors.add(1); }),
         from_armed([](AlarmStatus& s) { s.level = 2, s.sensors.add(1), s.sensors.add(4); }), true,
         AlarmChange::joined},
        {"the level back to 0 in a quiet house", from_armed([](AlarmStatus& s) { s.level = 1; }), armed, true,
         AlarmChange::level},
        {"a cause forgotten is no change", from_armed([](AlarmStatus& s) { s.sensors.add(1); }), armed, false,
         AlarmChange::reset},
        {"the loops given up", armed, from_armed([](AlarmStatus& s) { s.loops_given_up = true; }), true,
         AlarmChange::loops_given_up},
        {"unlocked", armed, from_armed([](AlarmStatus& s) { s.locked = false, s.door_step = 1; }), true,
         AlarmChange::unlocked},
        {"a step counted is no change", from_armed([](AlarmStatus& s) { s.locked = false, s.door_step = 2; }),
         from_armed([](AlarmStatus& s) { s.locked = false, s.door_step = 3; }), false, AlarmChange::reset},
        {"\"OK\" shown", from_armed([](AlarmStatus& s) { s.locked = false, s.door_step = 5; }),
         from_armed([](AlarmStatus& s) { s.locked = false, s.door_step = 6; }), true, AlarmChange::clearance_ok},
        {"the clearance done", from_armed([](AlarmStatus& s) { s.locked = false, s.door_step = 6; }),
         from_armed([](AlarmStatus& s) { s.locked = false, s.door_step = 7; }), true, AlarmChange::clearance_done},
        {"a test mode", armed, from_armed([](AlarmStatus& s) { s.test.auto_test = true; }), true, AlarmChange::test},
    };
    for (const Case& k : cases) {
        // The cases without a change expect this preset back, so the return value, not the change,
        // tells whether anything happened.
        AlarmChange change = AlarmChange::reset;
        EXPECT_EQ(change_between(k.before, k.now, change), k.changed) << k.name;
        EXPECT_EQ(change, k.change) << k.name;
    }
}

// A siren gives triggered even in a locked house at level 0, and a latched entry stays pending
// even at step 14 with level 0. Otherwise a level above 0 means pending while locked or before the
// OK (step 4), but no longer at step 10. Unlocked and quiet, the value turns from disarming at
// step 6 to disarmed at 7.
TEST(AlarmValue, OfTheControllersFigures) {
    const struct Case {
        const char* name;
        bool siren, locked;
        int door_step;
        bool latched;
        int level;
        AlarmValue is;
    } cases[] = {
        {"armed and quiet", false, true, 0, false, 0, AlarmValue::armed},
        {"an opening, the bell not yet on", false, true, 0, false, 1, AlarmValue::pending},
        {"a siren on, whatever else", true, true, 0, false, 0, AlarmValue::triggered},
        {"unlocked, clearance at 6", false, false, 6, false, 0, AlarmValue::disarming},
        {"unlocked, clearance past 6", false, false, 7, false, 0, AlarmValue::disarmed},
        {"an opening before the OK", false, false, 4, false, 1, AlarmValue::pending},
        {"a level left standing once disarmed", false, false, 10, false, 1, AlarmValue::disarmed},
        {"an entry latched, the sirens off after a reset", false, false, 14, true, 0, AlarmValue::pending},
    };
    for (const Case& k : cases)
        EXPECT_EQ(alarm_value(k.siren, k.locked, k.door_step, k.latched, k.level), k.is) << k.name;
}
