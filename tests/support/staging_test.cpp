// Programs staged for another user run as that user even from a directory
// only root can enter, as a checkout under /root is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/spawn.h"
#include "support/staging.h"
#include "support/workdir.h"

namespace {

namespace fs = std::filesystem;

TEST(Staging, ProgramsOutOfAPrivateDirectoryRunAsTheOtherUserSideBySide) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a program as another user";
    WorkDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
    fs::create_directory("bin");
    for (const char* p : {"/usr/bin/id", "/bin/true"}) fs::copy_file(p, fs::path("bin") / fs::path(p).filename());
    const std::string id = dir.path() + "/bin/id", truth = dir.path() + "/bin/true";
    std::string staged_dir;
    {
        Staged staged{id, truth};
        spawn::Start how = staged.as_user();
        ASSERT_NE(how.as_user, nullptr);
        // Where it lies, the other user cannot start it.
        spawn::OnTerminal unstaged({id}, {}, how);
        EXPECT_EQ(unstaged.finish(10), 126);

        spawn::OnTerminal p({staged[id]}, {}, how);
        EXPECT_EQ(p.finish(10), 0) << p.output();
        EXPECT_EQ(p.output().rfind("uid=" + std::to_string(how.as_user->pw_uid) + "(", 0), 0u) << p.output();
        staged_dir = fs::path(staged[id]).parent_path().string();
        EXPECT_EQ(fs::path(staged[truth]).parent_path().string(), staged_dir);
        EXPECT_NE(staged_dir, dir.path() + "/bin");
    }
    EXPECT_FALSE(fs::exists(staged_dir)) << "the staging directory outlives the test";
}

}  // namespace
