// The output tests F1..F8 through the controller: the board byte, the two
// status lines, the marker column, the tunes while simulating.
#include "board/board.h"
#include "console/screen.h"
#include "support/house_fixture.h"

namespace {

// Starts from the shared house fixture. simulate is static and takes just the house, so it can be
// handed to at() directly as a timed action or called from inside another one.
class Outputs : public HouseTest {
protected:
    // Simulate I/O on as the toggle leaves it: the board address moved away
    // and the simulated sensors quiet.
    static void simulate(sim::House& h) {
        h.controller.test.Simulate_flag = 1;
        h.controller.board.Board_port = 988;
        h.controller.board.Fake_sensor_byte = 255;
    }
};

// F6 sets bit 5 on top of what the latch holds: 00000101 with 00100000 gives 00100101. The status
// lines print that byte without its leading zeros, and the blanks checked after it fill the rest
// of the field.
TEST_F(Outputs, BellTestTakesOverTheLatchAndMarksItsRow) {
    house.at(3, [](sim::House& h) {
        h.board.set_latch(0b00000101);
        h.press("F6");
    });
    house.run(6);

    EXPECT_EQ(lines("BOARD"), (std::vector<std::string>{"00000000", "00100101"}));
    EXPECT_EQ(text_at(16, 5, 33), "Control byte sent 100101" + std::string(9, ' '));
    EXPECT_EQ(text_at(17, 5, 29), "Control status 100101" + std::string(8, ' '));
    EXPECT_EQ(ch(10, 3), '*');
    EXPECT_EQ(attr(10, 3), 14);
    EXPECT_EQ(ch(10, 2), ' ') << "no X-10 interface, so no x";
    // A test neither logs nor counts.
    EXPECT_EQ(log_lines().size(), 1u);
    EXPECT_EQ(c.schedule.Control_events, 0);
}

// F2 sends 00000010, without the 00001000 put in the latch, because it builds on the controller's
// own byte, still 0 after the start.
TEST_F(Outputs, LightTestsUseTheLastKnownByteAlarmTestsReadTheLatch) {
    house.at(3, [](sim::House& h) {
        h.board.set_latch(0b00001000);  // changed behind the controller's back
        h.press("F2");
    });
    house.at(5, [](sim::House& h) {
        // Set again because F2 has just overwritten the latch. Otherwise both sources would hold
        // 00000010 and F6 could not show which one it reads.
        h.board.set_latch(0b00001000);
        h.press("F6");
    });
    house.run(7);
    EXPECT_EQ(lines("BOARD"), (std::vector<std::string>{"00000000", "00000010", "00101000"}));
}

TEST_F(Outputs, EachKeySwitchesItsOwnBitAndTuneAndMarksItsOwnRow) {
    const char* const tunes[8] = {
        "", "", "", "", "t200 l32 O3dgdgdgdg", "t240 l64 O4cc.cc.cc.cc.", "t200 l8 O3gc", "t200 l8 O3a-d-"};
    for (int simulating = 0; simulating <= 1; ++simulating) {
        for (int key = 1; key <= 8; ++key) {
            SCOPED_TRACE("F" + std::to_string(key) + (simulating ? " simulating" : ""));
            // A fresh house for each key, so the byte starts at 0 and must end up as exactly one
            // bit.
            sim::House h(2025, 3, 3, Start);
            if (simulating) h.at(2, simulate);
            h.at(3, [key](sim::House& x) { x.press("F" + std::to_string(key)); });
            h.run(5);
            const Controller& hc = h.controller;
            // F1 is bit 0 and F8 bit 7; F6, for example, gives 32.
            int bit = 1 << (key - 1);
            if (simulating) {
                EXPECT_EQ(hc.board.Test_control_byte, bit);
                EXPECT_EQ(h.board.latch(), 0);
            } else {
                EXPECT_EQ(hc.board.Control_byte, bit);
                EXPECT_EQ(h.board.latch(), bit);
            }
            std::vector<std::string> played;
            // Drops the 17 characters in front of the tune text on each recorded line.
            for (const std::string& l : h.lines("TUNE")) played.push_back(l.substr(17));
            if (simulating && key >= 5) EXPECT_EQ(played, std::vector<std::string>{tunes[key - 1]});
            else EXPECT_TRUE(played.empty());
            // Checks all eight rows, so a star on a wrong row fails as well. F1 belongs to row 5,
            // F8 to row 12.
            for (int row = 5; row <= 12; ++row)
                EXPECT_EQ(cell_char(hc.screen, 0, row, 3), row == 4 + key ? '*' : ' ') << "row " << row;
        }
    }
}

TEST_F(Outputs, WhileSimulatingTheTestByteTakesTheChangeAndTheBoardIsLeftAlone) {
    house.at(Startup_seconds + 2, [](sim::House& h) {
        simulate(h);
        // A latch that differs from the test byte: had F7 started from it, the result would be
        // 01000101 instead of 01000000.
        h.board.set_latch(0b00000101);
    });
    house.at(Startup_seconds + 3, [](sim::House& h) { h.press("F7"); });
    // Checked between the two keys, since F1 changes the byte again.
    house.at(Startup_seconds + 4, [this](sim::House&) {
        EXPECT_EQ(c.board.Test_control_byte, 0b01000000);
        EXPECT_EQ(text_at(16, 5, 33), "Control test byte 1000000" + std::string(8, ' '));
        EXPECT_EQ(attr(16, 5), 14);
        EXPECT_EQ(attr(16, 29), 14);
        EXPECT_EQ(text_at(17, 5, 29), "Control status no board I/O  ");
        EXPECT_EQ(attr(17, 5), 7);
        EXPECT_EQ(attr(17, 20), 14);
    });
    house.at(Startup_seconds + 5, [](sim::House& h) { h.press("F1"); });
    house.run(Startup_seconds + 7);

    // F1 adds its bit to the one F7 left, and both rows keep their stars. The only tune is F7's,
    // as F1 has none.
    EXPECT_EQ(c.board.Test_control_byte, 0b01000001);
    EXPECT_EQ(lines("TUNE"), std::vector<std::string>{"t200 l8 O3gc"});
    EXPECT_EQ(lines("BOARD"), std::vector<std::string>{"00000000"});
    EXPECT_EQ(house.board.latch(), 0b00000101);
    EXPECT_EQ(ch(11, 3), '*');
    EXPECT_EQ(ch(5, 3), '*');
}

TEST_F(Outputs, WithoutTheX10InterfaceAllStarsNoCrossesAndNoFans) {
    house.at(3, [](sim::House& h) {
        for (int key = 1; key <= 8; ++key) h.press("F" + std::to_string(key));
    });
    house.run(6);

    // Only the last write is compared: every key keeps the bits set before it, so the eighth
    // leaves them all on.
    EXPECT_EQ(lines("BOARD").back(), "11111111");
    for (int row = 5; row <= 12; ++row) {
        EXPECT_EQ(ch(row, 3), '*') << "row " << row;
        EXPECT_EQ(attr(row, 3), 14) << "row " << row;
        EXPECT_EQ(ch(row, 2), ' ') << "row " << row;
    }
    EXPECT_EQ(c.x10.X10_present_flag, 0);
    EXPECT_EQ(c.schedule.Fan_test_flag, 0);
    EXPECT_EQ(c.schedule.Control_events, 0);
    EXPECT_EQ(log_lines().size(), 1u) << "F4's fans neither switch nor log without X-10";
}

}  // namespace
