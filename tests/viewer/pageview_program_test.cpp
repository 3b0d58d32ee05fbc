// The PAGEVIEW program in a pseudo-terminal: the snapshots in colour, code
// page 437 and blink, the prompt left behind, a terminal too small for the
// page, and no terminal at all.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <vector>

#include "page/menu_file.h"
#include "support/spawn.h"
#include "support/workdir.h"

namespace {

const char Leave_alternate_screen[] = "\x1b[?1049l";

const std::vector<std::string> No_hardware = {"HOUSECTL_HARDWARE"};

// What the terminal's pen is at byte `at` of `output`: the background's
// SGR number (40..47, 49 for the default) and whether text blinks, from the
// SGR sequences before it.
struct Pen {
    int background = 49;
    bool blink = false;
};

inline Pen pen_at(const std::string& output, size_t at) {
    Pen pen;
    for (size_t i = output.find("\x1b[", 0); i < at && i != std::string::npos; i = output.find("\x1b[", i + 2)) {
        size_t j = i + 2;
        std::vector<int> params{0};
        while (j < output.size() && (std::isdigit(static_cast<unsigned char>(output[j])) || output[j] == ';')) {
            if (output[j] == ';') params.push_back(0);
            else params.back() = params.back() * 10 + (output[j] - '0');
            ++j;
        }
        if (j >= output.size() || output[j] != 'm') continue;
        for (int p : params) {
            if (p == 0) pen = Pen{};
            else if (p == 5) pen.blink = true;
            else if (p == 25) pen.blink = false;
            else if ((p >= 40 && p <= 47) || p == 49) pen.background = p;
        }
    }
    return pen;
}

// A snapshot with a double-line corner, blinking yellow text on a blue
// background, and its number in words (which differ in every letter, so the
// terminal gets the whole word when the next snapshot comes).
void write_snapshot(int n) {
    static const char* const Names[] = {"zero", "one"};
    PageImage page;
    blank_page(page);
    PageCursor at;
    write_text(page, at, std::string("\xC9\xCD snapshot ") + Names[n] + " ", 0x0A);
    write_text(page, at, "BLINK ON BLUE", 0x9E);
    std::ofstream(menu_file_name(n), std::ios::binary) << encode_menu_file(page);
}

class PageviewProgram : public ::testing::Test {
protected:
    WorkDir dir;
};

// A snapshot whose top row differs from every other's in every cell: the
// terminal gets the whole row when it comes on view.
std::string row_of(int n) { return std::string(30, static_cast<char>('A' + n)); }
void write_lettered_snapshot(int n) {
    PageImage page;
    blank_page(page);
    PageCursor at;
    write_text(page, at, row_of(n), 0x0A);
    std::ofstream(menu_file_name(n), std::ios::binary) << encode_menu_file(page);
}

// Every key the terminal can send shows the next snapshot, one key one
// snapshot, whatever the terminal sends for it.
TEST_F(PageviewProgram, EveryKeyShowsTheNextSnapshot) {
    const struct Key {
        const char* name;
        const char* bytes;
    } keys[] = {
        {"space", " "},
        {"Enter", "\r"},
        {"Ctrl-C", "\x03"},
        {"Esc", "\x1b"},
        {"Alt-x", "\x1bx"},
        {"cursor down", "\x1b[B"},
        {"F1", "\x1bOP"},
        {"F10", "\x1b[21~"},
        {"F11", "\x1b[23~"},
        {"F12", "\x1b[24~"},
        {"Shift-Tab", "\x1b[Z"},
        {"Home", "\x1b[H"},
        {"End", "\x1b[F"},
        {"Home (cursor keys mode)", "\x1bOH"},
        {"End (cursor keys mode)", "\x1bOF"},
        {"Home (console)", "\x1b[1~"},
        {"End (console)", "\x1b[4~"},
        {"Insert", "\x1b[2~"},
        {"Delete", "\x1b[3~"},
        {"Page Up", "\x1b[5~"},
        {"Page Down", "\x1b[6~"},
        {"Ctrl-Home", "\x1b[1;5H"},
    };
    const int count = static_cast<int>(std::size(keys));
    for (int n = 0; n <= count; ++n) write_lettered_snapshot(n);
    spawn::OnTerminal p({PAGEVIEW_PATH}, No_hardware);
    ASSERT_TRUE(p.wait_for(row_of(0), 10)) << p.standard_error();
    for (int n = 0; n < count; ++n) {
        size_t seen = p.output().size();
        p.type(keys[n].bytes);
        ASSERT_TRUE(p.wait_for(row_of(n + 1), 3, seen)) << keys[n].name << " did not show the next snapshot";
        EXPECT_EQ(p.output().find(row_of(n + 2), seen), std::string::npos) << keys[n].name << " moved on twice";
    }
    p.type(" ");
    ASSERT_TRUE(p.wait_for("Repeat or exit? (r/e)? ", 10));
    p.type("e\r");
    EXPECT_EQ(p.finish(10), 0);
    EXPECT_TRUE(p.terminal_restored());
}

// The cursor shows while the answer is typed, and not on a snapshot.
TEST_F(PageviewProgram, TheCursorShowsOnlyAtThePrompt) {
    write_lettered_snapshot(0);
    spawn::OnTerminal p({PAGEVIEW_PATH}, No_hardware);
    ASSERT_TRUE(p.wait_for(row_of(0), 10)) << p.standard_error();
    EXPECT_EQ(p.output().find("\x1b[?25h"), std::string::npos);
    p.type(" ");
    ASSERT_TRUE(p.wait_for("Repeat or exit? (r/e)? ", 10));
    size_t prompt = p.output().find("Repeat or exit? (r/e)? ");
    ASSERT_TRUE(p.wait_for("\x1b[?25h", 10, prompt));
    size_t shown = p.output().find("\x1b[?25h", prompt);
    p.type("r\r");
    ASSERT_TRUE(p.wait_for(row_of(0), 10, shown));
    size_t again = p.output().find(row_of(0), shown);
    size_t hidden = p.output().find("\x1b[?25l", shown);
    EXPECT_LT(hidden, again) << "the cursor is hidden again before the snapshot";
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish(10), 0);
}

// Keys typed before the first snapshot is on view, and keys pressed while
// the terminal is too small to show it, are no steps: menu0.log is seen.
TEST_F(PageviewProgram, KeysTheUserCouldNotHaveMeantForASnapshotAreNoSteps) {
    write_lettered_snapshot(0);
    write_lettered_snapshot(1);
    spawn::Start ahead;
    ahead.typed_ahead = "  ";
    spawn::OnTerminal p({PAGEVIEW_PATH}, No_hardware, ahead);
    ASSERT_TRUE(p.wait_for(row_of(0), 10)) << p.standard_error();
    p.read_for(0.3);
    EXPECT_EQ(p.output().find(row_of(1)), std::string::npos) << "a key typed ahead moved on";

    spawn::Start small;
    small.rows = 24;
    spawn::OnTerminal q({PAGEVIEW_PATH}, No_hardware, small);
    ASSERT_TRUE(q.wait_for("PAGEVIEW needs an 80x25 terminal", 10)) << q.standard_error();
    q.type(" ");
    q.read_for(0.3);  // a few looks at the keyboard
    size_t seen = q.output().size();
    q.resize(25, 80);
    ASSERT_TRUE(q.wait_for(row_of(0), 10, seen)) << "a key pressed at the notice moved on";
    q.type(" ");
    EXPECT_TRUE(q.wait_for(row_of(1), 10, seen));
}

// A file far larger than a snapshot (sparse: 8 GB that take no room) is
// not read whole: under a 1 GiB address-space limit the viewer shows the
// snapshot at its start, then the prompt, and ends normally.
TEST_F(PageviewProgram, AHugeFileIsShownFromItsStartWithoutBeingReadWhole) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#endif
    write_lettered_snapshot(0);
    ASSERT_EQ(truncate("menu0.log", 8LL << 30), 0);
    spawn::Start how;
    how.address_space = 1ULL << 30;
    spawn::OnTerminal p({PAGEVIEW_PATH}, No_hardware, how);
    ASSERT_TRUE(p.wait_for(row_of(0), 10)) << p.standard_error();
    p.type(" ");
    ASSERT_TRUE(p.wait_for("Repeat or exit? (r/e)? ", 10)) << p.standard_error();
    p.type("e\r");
    EXPECT_EQ(p.finish(10), 0);
    EXPECT_TRUE(p.terminal_restored());
    EXPECT_EQ(p.standard_error(), "");
}

TEST_F(PageviewProgram, ShowsTheSnapshotsInTheTerminalAndLeavesThePrompt) {
    write_snapshot(0);
    write_snapshot(1);
    spawn::OnTerminal p({PAGEVIEW_PATH}, No_hardware);
    ASSERT_TRUE(p.wait_for("╔═ snapshot zero", 10)) << p.standard_error();
    size_t blink = p.output().find("BLINK ON BLUE");
    ASSERT_NE(blink, std::string::npos);
    Pen pen = pen_at(p.output(), blink);
    EXPECT_TRUE(pen.blink);
    EXPECT_EQ(pen.background, 44);

    // A cursor key moves on as any key does.
    size_t seen = p.output().size();
    p.type("\x1b[B");
    ASSERT_TRUE(p.wait_for("one", 10, seen));
    p.type(" ");
    ASSERT_TRUE(p.wait_for("Repeat or exit? (r/e)? ", 10));
    p.type(
        "x\x7f"
        "e\r");
    EXPECT_EQ(p.finish(10), 0);
    EXPECT_TRUE(p.terminal_restored());
    EXPECT_EQ(p.standard_error(), "");
    // Back on the terminal's own screen, the prompt and the answer stay.
    const std::string& out = p.output();
    size_t left = out.rfind(Leave_alternate_screen);
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(out.find("Repeat or exit? (r/e)? e", left), std::string::npos) << out.substr(left);
}

TEST_F(PageviewProgram, ATerminalTooSmallGetsANoticeUntilItGrowsAndATerminationSignalEndsIt) {
    write_snapshot(0);
    spawn::Start how;
    how.rows = 24;
    spawn::OnTerminal p({PAGEVIEW_PATH}, No_hardware, how);
    ASSERT_TRUE(p.wait_for("PAGEVIEW needs an 80x25 terminal", 10)) << p.standard_error();
    EXPECT_EQ(p.output().find("snapshot zero"), std::string::npos);
    p.resize(25, 80);
    ASSERT_TRUE(p.wait_for("snapshot zero", 10));
    p.signal(SIGTERM);
    EXPECT_EQ(p.finish(10), 0);
    EXPECT_TRUE(p.terminal_restored());
    EXPECT_NE(p.output().rfind(Leave_alternate_screen), std::string::npos);
}

TEST_F(PageviewProgram, WithoutATerminalItRefusesToStart) {
    spawn::Start how;
    how.on_terminal = false;
    spawn::OnTerminal p({PAGEVIEW_PATH}, No_hardware, how);
    EXPECT_EQ(p.finish(10), 2);
    std::string err = p.standard_error();
    EXPECT_EQ(err.rfind("PAGEVIEW: ", 0), 0u) << err;
    EXPECT_NE(err.find("terminal"), std::string::npos) << err;
}

}  // namespace
