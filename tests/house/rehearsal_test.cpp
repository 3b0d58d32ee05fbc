// An alarm rehearsed in housesim with simulate I/O and the Alt keys, as an
// operator would on a house without its board.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "house/house.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace {

// Writes to and runs in the current directory, so the caller must hold a WorkDir for as long as it
// runs. A nonzero exit is recorded as a failure with the simulator's stderr, but the lines it
// printed are still returned.
std::vector<std::string> housesim_lines(const std::string& scenario) {
    // The temporary stream closes at the end of this statement, so the scenario is on file before
    // the simulator opens it.
    std::ofstream("rehearsal.scn") << scenario;
    std::vector<std::string> lines;
    ShellRun r = run_shell(std::string(HOUSESIM_PATH) + " rehearsal.scn");
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The texts of the lines tagged `tag`.
std::vector<std::string> tagged(const std::vector<std::string>& lines, const std::string& tag) {
    std::vector<std::string> out;
    // The blank after the tag is compared too, so a longer tag with the same beginning does not
    // match. A line shorter than the stamp would make compare throw.
    for (const std::string& l : lines)
        if (l.compare(sim::Stamp_width, tag.size() + 1, tag + " ") == 0)
            out.push_back(l.substr(sim::Stamp_width + tag.size() + 1));
    return out;
}

// Row `row` (1-based) of the n-th SCREEN of the transcript, without its bars.
std::string screen_row(const std::vector<std::string>& lines, int n, int row) {
    // `n` counts down only on SCREEN lines, as && stops earlier on others: with n = 1 the first
    // screen lowers it to 0 and the second is taken.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].compare(sim::Stamp_width, 6, "SCREEN") == 0 && n-- == 0) {
            const std::string& r = lines.at(i + static_cast<size_t>(row));
            return r.substr(1, r.size() - 2);
        }
    // Too few screens give an empty row, on which the callers' substr at column 4 or 39 throws,
    // ending the test.
    return "";
}

}  // namespace

TEST(Rehearsal, SimulateIOAndAltKeysSoundTunesAndLeaveTheBoardAlone) {
    WorkDir dir;
    std::vector<std::string> out = housesim_lines(
        "start 03-03-2025 10:00:00\n"
        "run 2.5\n"
        "key right        # simulate I/O: all sensors quiet, the door locked\n"
        "run 3\n"
        "key alt-2        # a downstairs window opens\n"
        "run 8\n"
        "screen\n"
        "key alt-5        # motion in the living room\n"
        "run 12\n"
        "key alt-2 alt-5  # all shut and quiet again\n"
        "run 320\n"
        "screen\n");

    // One BOARD line in the whole run, although bell and horns are activated below: simulated
    // outputs stay off the board.
    EXPECT_EQ(tagged(out, "BOARD"), (std::vector<std::string>{"00000000"})) << "only the start-up reset";
    std::vector<std::string> tunes = tagged(out, "TUNE");
    const char* const bell = "t240 l64 O4cc.cc.cc.cc.";
    // front() on an empty vector is undefined, hence the assertion that stops here.
    ASSERT_FALSE(tunes.empty());
    EXPECT_EQ(tunes.front(), bell);
    EXPECT_NE(std::find(tunes.begin(), tunes.end(), "t200 l8 O3gc"), tunes.end());
    EXPECT_NE(std::find(tunes.begin(), tunes.end(), "t200 l8 O3a-d-"), tunes.end());
    EXPECT_EQ(std::find(tunes.begin(), tunes.end(), "t200 l32 O3dgdgdgdg"), tunes.end()) << "no aux before 45 s";
    std::vector<std::string> com1 = tagged(out, "COM1");
    EXPECT_NE(std::find(com1.begin(), com1.end(), "Alarm Condition. 10:00 03-03-2025"), com1.end());

    // The first screen is taken at 13.5 s, after alt-2 (5.5 s) but before alt-5, so it shows one
    // sensor open and level 1.
    EXPECT_EQ(screen_row(out, 0, 16).substr(4, 24), "Control test byte 100000");
    EXPECT_EQ(screen_row(out, 0, 17).substr(4, 27), "Control status no board I/O");
    EXPECT_EQ(screen_row(out, 0, 6).substr(39, 39), "Downstairs door/window open at 10:00:05");
    EXPECT_EQ(screen_row(out, 0, 18).substr(39, 19), "Alarm_level_flag  1");
    EXPECT_EQ(screen_row(out, 1, 16).substr(4, 19), "Control test byte 0");
    EXPECT_EQ(screen_row(out, 1, 6).substr(39, 30), "Downstairs doors/windows shut.");

    std::vector<std::string> events;
    // A line holding nothing but the temperature becomes the empty first event expected below;
    // "\\n" is a backslash and an n, not a line break.
    for (const std::string& l : tagged(out, "COM2"))
        if (l != "\\n") events.push_back(l.substr(0, l.size() - 4));  // the outside temperature " 0 F"
    // Comparing whole vectors fixes the order too, and an extra or missing event fails.
    EXPECT_EQ(events,
              (std::vector<std::string>{"", "System reset.", "System in simulate I/O test mode. ",
                                        "Downstairs door/window OPEN.", "Bell activated.", "MOTION in living room.",
                                        "Bell + Horn1 activated.", "Bell + Horn1 + Horn2 activated.",
                                        // Both back in one cycle: one change of two
                                        // sensors, named by neither, and the alarm
                                        // already over.
                                        "System reset."}));
}
