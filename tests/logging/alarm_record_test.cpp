// The alarm's record beside HOUSE.LOG: a line for each change of the
// alarm's state, at the moment of the log line that goes with it; written
// as HOUSE.LOG is (whole lines, on the disk at once, never through a hard
// link); a line it could not write counted on the next; started anew with
// the logs.
#include <gtest/gtest.h>

#include <filesystem>

#include "logging/logging.h"
#include "support/house_fixture.h"
#include "vocabulary/alarm_record.h"

namespace {

class AlarmRecord : public HouseTest {
protected:
    // The record's lines, each read back.
    static std::vector<AlarmRecordLine> record() {
        std::vector<AlarmRecordLine> out;
        for (const std::string& text : log_lines(Alarm_record_file)) {
            AlarmRecordLine line;
            std::string what;
            EXPECT_TRUE(parse_record_line(text, line, what)) << what << ": " << text;
            out.push_back(line);
        }
        return out;
    }
    // "change level sensors stages hh:mm:ss" of each line.
    static std::vector<std::string> told(const std::vector<AlarmRecordLine>& lines) {
        std::vector<std::string> out;
        for (const AlarmRecordLine& l : lines) {
            std::string sensors;
            for (int i = 0; i < l.status.sensors.size(); ++i)
                sensors += std::string(i ? "," : "") + Sensor_words[l.status.sensors[i]].name;
            out.push_back(std::string(change_name(l.change)) + " " + alarm_value_name(l.status.alarm) + " " +
                          std::to_string(l.status.level) + " " + (sensors.empty() ? "-" : sensors) + " " +
                          stage_name(l.stage) +
                          (l.why != ResetCause::none ? std::string(" ") + reset_cause_name(l.why) : "") + " " +
                          l.time.substr(11, 8));
        }
        return out;
    }
};

}  // namespace

TEST_F(AlarmRecord, OneLinePerChangeAtTheMomentOfItsLogLine) {
    house.at(5, [](sim::House& h) { h.set_sensors(255 & ~2); });         // the downstairs door opens
    house.at(20, [](sim::House& h) { h.set_sensors(255 & ~2 & ~16); });  // motion in the living room
    house.at(30, [](sim::House& h) { h.set_sensors(255); });
    house.at(40, [](sim::House& h) { h.press("f9"); });
    house.at(45, [](sim::House& h) { h.press("left"); });
    house.run(50);
    EXPECT_EQ(told(record()), (std::vector<std::string>{
                                  "reset disarming 0 - - start 10:00:02",
                                  "locked armed 0 - - 10:00:03",
                                  "alarm pending 1 downstairs_doors_windows - 10:00:05",
                                  "stage triggered 1 downstairs_doors_windows bell 10:00:10",
                                  "joined triggered 2 downstairs_doors_windows,living_room_motion - 10:00:20",
                                  "stage triggered 2 downstairs_doors_windows,living_room_motion bell_horn1 10:00:20",
                                  "stage triggered 2 downstairs_doors_windows,living_room_motion bell_horns 10:00:20",
                                  "level triggered 0 downstairs_doors_windows,living_room_motion - 10:00:30",
                                  "reset armed 0 downstairs_doors_windows,living_room_motion - f9 10:00:40",
                                  "test armed 0 - - 10:00:45",
                                  "reset armed 0 - - restart 10:00:46",
                              }));
    // Each line that goes with a logged one has its moment.
    for (const char* logged :
         {"10:00:05  03-03-2025    Downstairs door/window OPEN.", "10:00:10  03-03-2025    Bell activated.",
          "10:00:20  03-03-2025    Bell + Horn1 + Horn2 activated.", "10:00:40  03-03-2025    System reset.",
          "10:00:45  03-03-2025    System in auto test mode. "})
        EXPECT_TRUE(has_line_ending(log_lines(), logged)) << logged;
    std::vector<AlarmRecordLine> lines = record();
    EXPECT_TRUE(lines.back().status.test.auto_test);
    EXPECT_FALSE(lines.back().status.test.simulate);
    EXPECT_EQ(lines[1].status.clearance(), Clearance::none);
}

TEST_F(AlarmRecord, ALineItCouldNotWriteIsCountedOnTheNext) {
    house.at(5, [](sim::House& h) { h.disk.set_state(sim::DiskState::full); });
    house.at(6, [](sim::House& h) { h.set_sensors(254); });   // unlocked
    house.at(15, [](sim::House& h) { h.set_sensors(255); });  // locked again
    house.at(20, [](sim::House& h) { h.disk.set_state(sim::DiskState::ok); });
    house.at(25, [](sim::House& h) { h.set_sensors(254); });
    house.run(28);
    std::vector<AlarmRecordLine> lines = record();
    ASSERT_EQ(told(lines),
              (std::vector<std::string>{"reset disarming 0 - - start 10:00:02", "locked armed 0 - - 10:00:03",
                                        "unlocked disarming 0 - - 10:00:25"}));
    // Lost: the unlocking, "OK", the clearance done, the locking.
    EXPECT_EQ(lines[2].lost, 4);
    EXPECT_EQ(lines[1].lost, 0);
    // The disk's fault is house.log's to tell; the record is no entry of
    // its own in the health report.
    EXPECT_TRUE(c.health.devices.count("house.log"));
    EXPECT_FALSE(c.health.devices.count(Alarm_record_file));
}

TEST_F(AlarmRecord, NeverWrittenThroughASecondNameOfAFileElsewhere) {
    std::filesystem::create_directory("elsewhere");
    write_file("elsewhere/outside.txt", "keep\r\n");
    std::filesystem::create_hard_link("elsewhere/outside.txt", Alarm_record_file);
    house.at(3, [](sim::House& h) { h.set_sensors(255 & ~4); });
    house.run(10);
    EXPECT_EQ(file("elsewhere/outside.txt"), "keep\r\n");
}

// Every line is on the disk before the controller goes on: a power cut
// keeps them all, and the start after it is a reset of its own.
TEST_F(AlarmRecord, APowerCutKeepsEveryLine) {
    house.at(3, [](sim::House& h) { h.set_sensors(255 & ~4); });
    house.at(9, [](sim::House& h) { h.power_cut(); });
    house.at(15, [](sim::House& h) { h.power_on(); });
    house.run(20);
    std::vector<std::string> lines = told(record());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "alarm pending 1 upstairs_windows - 10:00:03");
    EXPECT_EQ(lines[2], "stage triggered 1 upstairs_windows bell 10:00:07");
    EXPECT_EQ(lines[3], "reset disarming 0 - - start 10:00:17");
}

TEST_F(AlarmRecord, StartsAnewWithTheLogs) {
    house.at(5, [](sim::House& h) { h.set_sensors(255 & ~8); });
    house.at(10, [](sim::House& h) { h.press("alt-0"); });
    house.run(12);
    EXPECT_EQ(told(record()), std::vector<std::string>{"new_record armed 0 - - 10:00:10"});
}
