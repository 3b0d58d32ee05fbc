// The sensor byte through the controller: the status lines, the first-seen
// times, the simulated input and the change handler.
#include "console/screen.h"
#include "support/house_fixture.h"

namespace {

class Sensors : public HouseTest {
protected:
    // Seconds of an "hh:mm:ss" text at the end of `line`.
    static int seconds_at_end(const std::string& line) {
        std::string t = line.substr(line.size() - 8);
        return std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 + std::stoi(t.substr(6, 2));
    }
};

struct StatusLine {
    int row;
    const char* quiet;
    const char* active;
};

const StatusLine Status_lines[8] = {
    {5, "Kitchen Door is locked.", "Kitchen Door unlocked. "},
    {6, "Downstairs doors/windows shut.          ", "Downstairs door/window open at "},
    {7, "Upstairs windows shut.          ", "Upstairs window open at "},
    {8, "Clear upstairs.             ", "Motion upstairs at "},
    {9, "Clear in living room.             ", "Motion in living room at "},
    {10, "Clear in dining room.             ", "Motion in dining room at "},
    {11, "Clear in kitchen.             ", "Motion in kitchen at "},
    {12, "Clear in back room.             ", "Motion in back room at "},
};

TEST_F(Sensors, StatusLinesFollowEveryBitInTheirColours) {
    house.at(5, [](sim::House& h) { h.set_sensors(0); });
    house.at(8, [this](sim::House&) {
        EXPECT_EQ(text_at(5, 40, 23), "Kitchen Door unlocked. ");
        EXPECT_EQ(attr(5, 40), 12);
        for (int bit = 1; bit < 8; ++bit) {
            const StatusLine& s = Status_lines[bit];
            std::string shown = text_at(s.row, 40, std::string(s.active).size() + 8);
            EXPECT_EQ(shown.substr(0, shown.size() - 8), s.active) << "bit " << bit;
            int seen = seconds_at_end(shown) - static_cast<int>(Start);
            EXPECT_TRUE(seen >= 5 && seen <= 7) << shown;
            EXPECT_EQ(attr(s.row, 40), 140) << "blinking light red, bit " << bit;
        }
    });
    house.at(10, [](sim::House& h) { h.set_sensors(255); });
    house.run(13);

    for (int bit = 0; bit < 8; ++bit) {
        const StatusLine& s = Status_lines[bit];
        // The quiet text's blanks cover the whole of the longer active text.
        size_t active_len = std::string(s.active).size() + (bit ? 8 : 0);
        std::string quiet = s.quiet;
        ASSERT_GE(quiet.size(), active_len) << "bit " << bit;
        EXPECT_EQ(text_at(s.row, 40, quiet.size()), quiet) << "bit " << bit;
        EXPECT_EQ(attr(s.row, 40), 10) << "bit " << bit;
    }
    EXPECT_EQ(text_at(3, 40, 32), "-------- HOUSE STATUS --------- ");
    EXPECT_EQ(attr(3, 40), 3);
    EXPECT_EQ(text_at(14, 40, 34), "Sensor status 11111111 11111111   ");
}

TEST_F(Sensors, FirstSeenTimeHoldsWhileActiveAndIsTakenAnewAfterQuiet) {
    std::string first, held;
    house.at(5, [](sim::House& h) { h.set_sensors(255 & ~8); });
    house.at(8, [&](sim::House&) { first = text_at(8, 40, 27); });
    house.at(20, [&](sim::House&) { held = text_at(8, 40, 27); });
    house.at(22, [](sim::House& h) { h.set_sensors(255); });
    house.at(30, [](sim::House& h) { h.set_sensors(255 & ~8); });
    house.run(33);

    EXPECT_EQ(first.substr(0, 19), "Motion upstairs at ");
    EXPECT_EQ(held, first);
    std::string again = text_at(8, 40, 27);
    int gap = seconds_at_end(again) - seconds_at_end(first);
    EXPECT_GE(gap, 24);
    EXPECT_LE(gap, 26);
}

TEST_F(Sensors, SimulatedInputFollowsTheAltKeysAndLeavesTheBoardUnread) {
    house.at(2, [](sim::House& h) {
        h.controller.test.Simulate_flag = 1;
        h.controller.board.Board_port = 988;
        h.controller.board.Fake_sensor_byte = 255;
        h.set_sensors(0);  // the real board: not looked at
    });
    house.at(4, [](sim::House& h) { h.press("alt-3"); });
    // Twice between two cycles: back where it was, no change is seen.
    house.at(7.2, [](sim::House& h) { h.press("alt-2"); });
    house.at(7.4, [](sim::House& h) { h.press("alt-2"); });
    house.run(10);

    EXPECT_EQ(c.board.Sensor_byte, 251);
    EXPECT_EQ(c.board.Fake_sensor_byte, 251);
    EXPECT_EQ(text_at(3, 40, 32), "--- HOUSE STATUS, FAKE INPUT ---");
    EXPECT_EQ(attr(3, 40), 14);
    std::vector<std::string> log = log_lines();
    EXPECT_TRUE(has_line_ending(log, "Upstairs window OPEN."));
    EXPECT_FALSE(has_line_ending(log, "Downstairs door/window OPEN."));
    EXPECT_FALSE(has_line_ending(log, "Downstairs doors/windows closed."));
}

// A sequence of sensor bytes (the first from the start, each other one set
// that many seconds in), and what the change handler made of it.
struct SensorByte {
    double at;
    int byte;
};

struct ChangeCase {
    const char* name;
    std::vector<SensorByte> bytes;
    double seconds;                   // length of the run
    const char* text;                 // Event_text afterwards
    std::vector<std::string> logged;  // HOUSE.LOG events after the start's reset
    int count;                        // Alarmed_sensor_events afterwards
    std::vector<std::string> menus;   // snapshot files afterwards
    const char* xor_line;
};

const ChangeCase Change_cases[] = {
    {"quiet start: nothing handled", {{0, 255}}, 8, "", {}, 0, {"MENU7.LOG", "menu0.log"}, ""},
    {"unlocked on the first cycle",
     {{0, 254}},
     8,
     "Kitchen Door UNLOCKED.",
     {"Kitchen Door UNLOCKED."},
     0,
     {"MENU7.LOG", "menu0.log"},
     "XOR bit 1"},
    {"motion, door unlocked: not logged, not counted",
     {{0, 254}, {5, 190}},
     8,
     "MOTION in kitchen.",
     {"Kitchen Door UNLOCKED."},
     0,
     {"MENU7.LOG", "menu0.log"},
     "XOR bit 1000000"},
    {"motion, door locked: counted, not logged",
     {{0, 255}, {5, 191}},
     8,
     "MOTION in kitchen.",
     {},
     1,
     {"MENU7.LOG", "menu0.log"},
     "XOR bit 1000000"},
    {"quiet again never counts",
     {{0, 191}, {5, 255}},
     8,
     "Clear in kitchen.",
     {},
     1,
     {"MENU7.LOG", "menu0.log", "menu1.log"},
     "XOR bit 1000000"},
    {"locking with motion present deletes every snapshot",
     {{0, 0xBE}, {5, 0xBF}},
     8,
     "Kitchen Door locked.",
     {"Kitchen Door locked."},
     0,
     {},
     "XOR bit 1"},
    // Several bits in one cycle: named together, never counted, never
    // deleting, logged only while an alarm level is set.
    {"two openings while locked: level 1, logged, not counted",
     {{0, 255}, {5, 249}},
     8,
     "Downstairs door/window OPEN. Upstairs window OPEN.",
     {"Downstairs door/window OPEN. Upstairs window OPEN."},
     0,
     {"MENU7.LOG", "menu0.log"},
     "XOR bit 110"},
    {"two motions while locked and back: no level, not counted, no new snapshot",
     {{0, 255}, {5, 255 & ~16 & ~32}, {8, 255}},
     11,
     "Clear in living room. Clear in dining room.",
     {},
     0,
     {"MENU7.LOG", "menu0.log"},
     "XOR bit 110000"},
    {"two motions, door unlocked: named, not logged",
     {{0, 254}, {5, 206}},
     8,
     "MOTION in living room. MOTION in dining room.",
     {"Kitchen Door UNLOCKED."},
     0,
     {"MENU7.LOG", "menu0.log"},
     "XOR bit 110000"},
    // The open window at the start raises level 1 in the one evaluated
    // cycle; locking clears it in the cycle that also closes the window.
    {"locking as a window closes: no snapshot deleted, not logged",
     {{0, 250}, {5, 255}},
     8,
     "Kitchen Door locked. Upstairs windows closed.",
     {"Kitchen Door UNLOCKED. Upstairs window OPEN."},
     0,
     {"MENU7.LOG", "menu0.log"},
     "XOR bit 101"},
    // Unlocked with the door opened in the same cycle: the change itself
    // counts nothing; the entry without clearance at step 4 counts one and
    // sets level 3.
    {"unlocking and opening at once",
     {{0, 255}, {5, 252}},
     15,
     "Bell + Horn1 + Horn2 activated.",
     {"Kitchen Door UNLOCKED. Downstairs door/window OPEN.", "Bell + Horn1 + Horn2 activated."},
     1,
     {"MENU7.LOG", "menu0.log"},
     "XOR bit 11"},
};

TEST_F(Sensors, ChangeHandlerNamesCountsSnapshotsAndLogs) {
    for (const ChangeCase& k : Change_cases) {
        SCOPED_TRACE(k.name);
        for (const std::string& m : menu_files()) std::filesystem::remove(m);
        std::filesystem::remove("house.log");
        write_file("MENU7.LOG", "old");

        sim::House h(2025, 3, 3, Start);
        h.set_sensors(static_cast<uint8_t>(k.bytes[0].byte));
        for (const SensorByte& s : k.bytes)
            if (s.at > 0) h.at(s.at, [s](sim::House& x) { x.set_sensors(static_cast<uint8_t>(s.byte)); });
        h.run(k.seconds);

        const Controller& hc = h.controller;
        EXPECT_EQ(hc.log.Event_text, k.text);
        EXPECT_EQ(hc.board.Alarmed_sensor_events, k.count);
        EXPECT_EQ(menu_files(), k.menus);
        std::string xor_line = k.xor_line;
        EXPECT_EQ(row_text(hc.screen, 0, 15).substr(39, 27), xor_line + std::string(27 - xor_line.size(), ' '));

        // Each logged event, in order, in HOUSE.LOG and on the second line.
        std::vector<std::string> logged, sent;
        for (const std::string& l : log_lines()) logged.push_back(l.substr(24));
        for (const std::string& l : h.lines("COM2")) sent.push_back(l.substr(17));
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.front(), "System reset.");
        EXPECT_EQ(std::vector<std::string>(logged.begin() + 1, logged.end()), k.logged);
        for (const std::string& text : k.logged) EXPECT_EQ(std::count(sent.begin(), sent.end(), text + " 0 F"), 1);
    }
}

TEST_F(Sensors, TheAlarmedEventCountStopsAtItsLimit) {
    house.at(3, [](sim::House& h) { h.controller.board.Alarmed_sensor_events = INT16_MAX; });
    house.at(5, [](sim::House& h) { h.set_sensors(191); });  // motion while locked
    house.run(8);
    EXPECT_EQ(c.board.Alarmed_sensor_events, INT16_MAX);
    EXPECT_TRUE(exists("menu32767.log"));
}

}  // namespace
