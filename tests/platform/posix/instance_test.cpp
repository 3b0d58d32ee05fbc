// One housectl per working directory, and a working directory it cannot
// write, through the program on the simulated house.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/housectl.h"
#include "support/spawn.h"
#include "support/workdir.h"

namespace {

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(OneController, SecondInTheSameDirectoryRefusesUntilTheFirstIsGone) {
    WorkDir dir;
    give_to_controller_user(dir.path());
    std::filesystem::create_directory("elsewhere");
    spawn::OnTerminal first({HOUSECTL_PATH}, Simulated);
    ASSERT_TRUE(first.wait_for(Title, 20)) << first.standard_error();

    // The lock is looked at before the terminal: this one has none, and is
    // refused for the other controller.
    spawn::Ran second = spawn::run({HOUSECTL_PATH}, Simulated);
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(lines(second.err), 1) << second.err;
    EXPECT_NE(second.err.find("already running in " + dir.path()), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("process " + std::to_string(first.pid())), std::string::npos) << second.err;

    // Another directory is another house; a rehearsal here is no controller.
    spawn::Ran other = spawn::run({HOUSECTL_PATH}, Simulated, "elsewhere");
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("terminal"), std::string::npos) << other.err;
    std::ofstream("day.scn") << "start 03-15-2025 12:00:00\nrun 3\n";
    spawn::Ran rehearsal = spawn::run({HOUSESIM_PATH, "../day.scn"}, {}, "elsewhere");
    EXPECT_EQ(rehearsal.status, 0) << rehearsal.err;
    rehearsal = spawn::run({HOUSESIM_PATH, "day.scn"});
    EXPECT_EQ(rehearsal.status, 0) << rehearsal.err;

    // Killed, the first leaves its lock file behind, but not its lock.
    kill(first.pid(), SIGKILL);
    EXPECT_EQ(first.finish(10), 128 + SIGKILL);
    EXPECT_TRUE(std::filesystem::exists("housectl.lock"));
    spawn::OnTerminal next({HOUSECTL_PATH}, Simulated);
    ASSERT_TRUE(next.wait_for(Title, 20)) << next.standard_error();
    next.type(F10);
    EXPECT_EQ(next.finish(10), 0);
    EXPECT_EQ(next.standard_error(), "");
}

// The controller runs on without its files, and says so once, on standard
// error, before the screen takes over.
TEST(OneController, WorkingDirectoryThatCannotBeWrittenIsReportedOnceAndTheControllerRuns) {
    WorkDir dir;
    // Root writes anywhere: run as root, the test runs it as another user.
    Staged staged{HOUSECTL_PATH};
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(".", 0555), 0);
    }
    spawn::OnTerminal p({staged[HOUSECTL_PATH]}, Simulated, staged.as_user());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
    std::string err = p.standard_error();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("working directory " + dir.path() + " cannot be written"), std::string::npos) << err;
    chmod(".", 0755);
    EXPECT_FALSE(std::filesystem::exists("house.log"));
}

}  // namespace
