#include <gtest/gtest.h>

#include "console/key_intake.h"
#include "console/screen.h"
#include "house/house.h"
#include "support/startup.h"
#include "support/workdir.h"

namespace {

KeyPress key(const std::string& name) {
    KeyPress k;
    EXPECT_TRUE(sim::parse_key(name, k)) << name;
    return k;
}

class Keys : public ::testing::Test {
protected:
    WorkDir dir;
    sim::House house{2025, 3, 3, 12 * 3600.0};
};

}  // namespace

TEST_F(Keys, TableMatchesWhateverTheModifiersOfFixedKeys) {
    house.run(1);
    struct Case {
        const char* name;
        int number;
    };
    const Case cases[] = {
        {"F1", 1},          {"F8", 8},     {"F10", 10},   {"shift-F10", 10}, {"up", 11},    {"left", 12},
        {"right", 13},      {"down", 14},  {"alt-1", 15}, {"alt-8", 22},     {"alt-h", 23}, {"alt-0", 24},
        {"alt-j", 25},      {"alt-p", 26}, {"alt-x", 27}, {"alt-t", 28},     {"alt-k", 29}, {"ctrl-alt-1", 0},
        {"shift-alt-1", 0}, {"1", 0},      {"h", 0},      {"alt-9", 0},      {"alt-q", 0},  {"enter", 0},
    };
    for (const Case& k : cases) EXPECT_EQ(match_key(house.controller, key(k.name)), k.number) << k.name;

    // Alt with a capital letter (Caps Lock) is still the Alt key.
    KeyPress caps = key("alt-p");
    caps.code = 'P';
    EXPECT_EQ(match_key(house.controller, caps), 26);

    // F11, F12 and the editing keys are ordinary keys, with Alt too.
    KeyPress f11, f12, home, alt_delete;
    f11.kind = f12.kind = KeyKind::Function;
    f11.code = 11;
    f12.code = 12;
    home.kind = alt_delete.kind = KeyKind::Extended;
    home.scan = Scan::Home;
    alt_delete.scan = Scan::Delete;
    alt_delete.alt = true;
    for (const KeyPress& k : {f11, f12, home, alt_delete}) EXPECT_EQ(match_key(house.controller, k), 0);
}

TEST_F(Keys, NothingIsTrappedBeforeTheKeysAreInstalled) { EXPECT_EQ(match_key(house.controller, key("F1")), 0); }

TEST_F(Keys, PressesBeforeTheKeysAreInstalledArePlainKeys) {
    house.press("F1");
    house.press("alt-p");
    house.press("alt-1");
    // Once installed, during the start-up's reset: a command in the first
    // cycle.
    house.at(0.1, [](sim::House& h) { h.press("F2"); });
    house.run(Startup_seconds + 5);
    EXPECT_EQ(house.board.latch(), 2);  // the kitchen light, not the living room's
    EXPECT_EQ(house.controller.log.Printer_flag, 0);
    EXPECT_EQ(house.controller.board.Fake_sensor_byte, 0);
    EXPECT_TRUE(house.controller.keys.buffer.empty());  // read by the key flushes
}

TEST_F(Keys, APendingKeyPressedTwiceIsOnePress) {
    house.at(2.2, [](sim::House& h) {
        h.press("alt-1");
        h.press("alt-1");
        h.press("alt-2");
    });
    house.run(4);
    EXPECT_EQ(house.controller.board.Fake_sensor_byte, 0 ^ 1 ^ 2);
}

TEST_F(Keys, PendingKeysAreServedInKeyNumberOrder) {
    // F9 was pressed first, but F1 (key 1) is served before F9 (key 9):
    // the reset leaves the light off.
    house.at(2.2, [](sim::House& h) {
        h.press("F9");
        h.press("F1");
    });
    house.run(5);
    EXPECT_EQ(house.board.latch(), 0);
    auto boards = house.lines("BOARD");
    ASSERT_GE(boards.size(), 3u);
    EXPECT_EQ(boards[boards.size() - 2].substr(sim::Stamp_width), "BOARD 00000001");
    EXPECT_EQ(boards.back().substr(sim::Stamp_width), "BOARD 00000000");
}

TEST_F(Keys, OrdinaryKeysAreSwallowedByTheKeyFlush) {
    house.at(2.2, [](sim::House& h) {
        h.press("q");
        h.press("ctrl-alt-1");
    });
    house.run(5);
    EXPECT_TRUE(house.controller.keys.buffer.empty());
    EXPECT_EQ(house.controller.board.Fake_sensor_byte, 0);
}

TEST_F(Keys, ShiftF10EndsTheProgramAndLeavesTheOutputs) {
    house.at(2.2, [](sim::House& h) { h.press("F1"); });
    house.at(4.5, [](sim::House& h) { h.press("shift-F10"); });
    EXPECT_TRUE(house.run(60));
    EXPECT_EQ(house.exit_status, 0);
    EXPECT_EQ(house.transcript.back().substr(sim::Stamp_width), "EXIT");
    EXPECT_EQ(house.board.latch(), 1);  // the light F1 switched on stays on
    const Screen& s = house.controller.screen;
    EXPECT_EQ(row_text(s, 0, 23).substr(1, 20), "Program ended.      ");
    EXPECT_EQ(cell_attr(s, 0, 23, 2), 12);
    EXPECT_EQ(house.controller.x10.Com1, nullptr);
}
