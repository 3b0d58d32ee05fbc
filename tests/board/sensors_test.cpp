// The sensor byte through the controller: the status lines, the first-seen
// times, the simulated input and the change handler.
#include "house_fixture.h"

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

// One sensor change (or none) after the start, and what the handler made of it.
struct ChangeCase {
    const char* name;
    int start;   // sensor byte from the first cycle on
    int change;  // byte set 5 s in, -1 for none
    const char* text;  // Event_text afterwards
    bool logged;
    int count;  // Alarmed_sensor_events afterwards
    std::vector<std::string> menus;  // snapshot files afterwards
    const char* xor_line;
};

const ChangeCase Change_cases[] = {
    {"quiet start: nothing handled", 255, -1, "", false, 0, {"MENU7.LOG", "menu0.log"}, ""},
    {"unlocked on the first cycle", 254, -1, "Kitchen Door UNLOCKED.", true, 0, {"MENU7.LOG", "menu0.log"},
     "XOR bit 1"},
    {"motion, door unlocked: not logged, not counted", 254, 190, "MOTION in kitchen.", false, 0,
     {"MENU7.LOG", "menu0.log"}, "XOR bit 1000000"},
    {"motion, door locked: counted, not logged", 255, 191, "MOTION in kitchen.", false, 1, {"MENU7.LOG", "menu0.log"},
     "XOR bit 1000000"},
    {"quiet again never counts", 191, 255, "Clear in kitchen.", false, 1, {"MENU7.LOG", "menu0.log", "menu1.log"},
     "XOR bit 1000000"},
    {"locking with motion present deletes every snapshot", 0xBE, 0xBF, "Kitchen Door locked.", true, 0, {}, "XOR bit 1"},
    {"two openings while locked: one event, logged, counted once", 255, 249,
     "Downstairs door/window OPEN. Upstairs window OPEN.", true, 1, {"MENU7.LOG", "menu0.log"}, "XOR bit 110"},
    {"two motions, door unlocked: named, not logged", 254, 206, "MOTION in living room. MOTION in dining room.", false,
     0, {"MENU7.LOG", "menu0.log"}, "XOR bit 110000"},
    {"lock among several changes deletes the snapshots", 0xBE, 255, "Kitchen Door locked. Clear in kitchen.", true, 0,
     {}, "XOR bit 1000001"},
};

TEST_F(Sensors, ChangeHandlerNamesCountsSnapshotsAndLogs) {
    for (const ChangeCase& k : Change_cases) {
        SCOPED_TRACE(k.name);
        for (const std::string& m : menu_files()) std::filesystem::remove(m);
        std::filesystem::remove("house.log");
        write_file("MENU7.LOG", "old");

        sim::House h(2025, 3, 3, Start);
        h.set_sensors(static_cast<uint8_t>(k.start));
        if (k.change >= 0) h.at(5, [&k](sim::House& x) { x.set_sensors(static_cast<uint8_t>(k.change)); });
        h.run(8);

        const Controller& hc = h.controller;
        EXPECT_EQ(hc.log.Event_text, k.text);
        EXPECT_EQ(hc.board.Alarmed_sensor_events, k.count);
        EXPECT_EQ(menu_files(), k.menus);
        std::string xor_line = k.xor_line;
        EXPECT_EQ(row_text(hc.screen, 0, 15).substr(39, 27), xor_line + std::string(27 - xor_line.size(), ' '));

        std::vector<std::string> log = log_lines();
        std::vector<std::string> sent;
        for (const std::string& l : h.lines("COM2")) sent.push_back(l.substr(17));
        if (*k.text) {
            EXPECT_EQ(has_line_ending(log, k.text), k.logged);
            EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string(k.text) + " 0 F"), k.logged ? 1 : 0);
        }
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
