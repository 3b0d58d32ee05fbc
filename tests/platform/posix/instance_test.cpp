// One housectl per working directory, and a working directory it cannot
// write, through the program on the simulated house.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/posix/instance.h"
#include "support/housectl.h"
#include "support/shell.h"
#include "support/spawn.h"
#include "support/staging.h"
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

// Another user tries to take the lock, or to queue for it, so as to hold it
// once the controller ends and keep every later start out. Attempted from
// a process of its own; says on `report` whether it got the file open.
pid_t lock_attempt_by_another_user(const std::string& how, int report) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    const gid_t other = 4321;  // neither root nor the controller's user
    if (setgroups(1, &other) != 0 || setgid(other) != 0 || setuid(other) != 0) _exit(125);
    int fd = ::open("housectl.lock", O_RDONLY);
    if (fd < 0) fd = ::open("housectl.lock", O_RDWR);
    char opened = fd >= 0 ? 'o' : 'x';
    if (::write(report, &opened, 1) != 1 || fd < 0) _exit(0);
    if (how == "flock") {
        flock(fd, LOCK_EX);
    } else {
        struct flock l {};
        l.l_type = how == "read lock" ? F_RDLCK : F_WRLCK;
        l.l_whence = SEEK_SET;
        fcntl(fd, F_SETLKW, &l);
    }
    pause();
    _exit(0);
}

TEST(OneController, NoOtherUserCanTakeOrHoldTheLock) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
    WorkDir dir;
    give_to_controller_user(dir.path());
    ASSERT_EQ(chmod(".", 0755), 0);  // a directory others can enter
    // Started as root, as by hand; it runs on as its user.
    spawn::OnTerminal first({HOUSECTL_PATH}, Simulated);
    ASSERT_TRUE(first.wait_for(Title, 20)) << first.standard_error();
    struct stat st;
    ASSERT_EQ(stat("housectl.lock", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, controller_user()->pw_uid);

    std::vector<pid_t> attackers;
    for (const char* how : {"flock", "read lock", "write lock"}) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        attackers.push_back(lock_attempt_by_another_user(how, report[1]));
        ::close(report[1]);
        char opened = 0;
        EXPECT_EQ(::read(report[0], &opened, 1), 1);
        ::close(report[0]);
        EXPECT_EQ(opened, 'x') << how << ": another user opened the lock file";
        if (opened == 'o') usleep(200 * 1000);  // its request queued behind the controller's lock
    }

    // The controller's own user is still kept out while it runs...
    spawn::Ran second = spawn::run({HOUSECTL_PATH}, Simulated);
    EXPECT_NE(second.err.find("process " + std::to_string(first.pid())), std::string::npos) << second.err;
    // ...and, once it has ended, starts the next one (as the service does),
    // whatever the other user attempted.
    kill(first.pid(), SIGKILL);
    EXPECT_EQ(first.finish(10), 128 + SIGKILL);
    Staged staged{HOUSECTL_PATH};
    spawn::OnTerminal next({staged[HOUSECTL_PATH]}, Simulated, staged.as_user());
    EXPECT_TRUE(next.wait_for(Title, 20)) << next.standard_error();
    next.type(F10);
    EXPECT_EQ(next.finish(10), 0);
    for (pid_t attacker : attackers) {
        kill(attacker, SIGKILL);
        waitpid(attacker, nullptr, 0);
    }
}

// A directory other users can write, or anything in the lock file's place
// that is not the controller's own regular file, would let another process
// share the directory or keep the controller out: refused in one line
// with the remedy, before anything is made or written.
TEST(OneController, ADirectoryOrLockFileOthersControlIsRefused) {
    const uid_t other = 4321;  // neither root nor the controller's user
    struct Case {
        const char* what;
        bool needs_root;
        std::function<void()> set_up;
        const char* refusal;
    };
    auto link_lock = [] { ASSERT_EQ(::symlink("victim", "housectl.lock"), 0); };
    const Case cases[] = {
        {"a world-writable directory with a symbolic link for the lock", false,
         [&] {
             ASSERT_EQ(chmod(".", 0777), 0);
             link_lock();
         },
         "can be written by other users (mode 0777), who could put files in housectl's place: chmod go-w"},
        {"a world-writable directory with the sticky bit", false, [] { ASSERT_EQ(chmod(".", 01777), 0); },
         "can be written by other users (mode 1777)"},
        {"a symbolic link for the lock", false, link_lock, "housectl.lock is a symbolic link: remove it"},
        {"a FIFO for the lock", false, [] { ASSERT_EQ(::mkfifo("housectl.lock", 0600), 0); },
         "housectl.lock is not a regular file: remove it"},
        {"a second name for the lock", false,
         [] {
             std::ofstream("victim") << "";
             ASSERT_EQ(::link("victim", "housectl.lock"), 0);
         },
         "housectl.lock has a second name (a hard link): remove it"},
        {"another user's lock file", true,
         [&] {
             std::ofstream("housectl.lock") << "";
             ASSERT_EQ(chown("housectl.lock", other, other), 0);
         },
         "housectl.lock belongs to the user with user ID 4321: remove it"},
        {"another user's directory", true, [&] { ASSERT_EQ(chown(".", other, other), 0); },
         "belongs to the user with user ID 4321, not to root or"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.needs_root && geteuid() != 0) continue;
        WorkDir dir;
        give_to_controller_user(dir.path());
        ASSERT_EQ(chmod(".", 0755), 0);
        k.set_up();
        spawn::Ran r = spawn::run({HOUSECTL_PATH}, Simulated);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(k.refusal), std::string::npos) << r.err;
        EXPECT_EQ(whole_file("victim"), "") << "written through the lock file";
        EXPECT_FALSE(std::filesystem::exists("house.log"));
    }
}

// Root's lock file (an older controller's, made 0644) that the
// controller's user can read but not write only tells whether a
// controller holds it.
TEST(OneController, RootsLockFileItCannotWriteIsOnlyLookedAt) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
    WorkDir dir;
    const uid_t other = 4321;  // neither root nor the controller's user
    ASSERT_EQ(chown(".", other, other), 0);
    ASSERT_EQ(chmod(".", 0755), 0);
    int fd = ::open("housectl.lock", O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    for (bool held : {false, true}) {
        if (held) {
            struct flock l {};
            l.l_type = F_WRLCK;
            l.l_whence = SEEK_SET;
            ASSERT_EQ(fcntl(fd, F_SETLK, &l), 0);
        }
        pid_t pid = fork();
        if (pid == 0) {
            if (setgroups(1, &other) != 0 || setgid(other) != 0 || setuid(other) != 0) _exit(125);
            std::string error, warning;
            bool started = posix::lock_working_directory(other, error, warning);
            if (started) _exit(warning.find("cannot open the lock file housectl.lock") != std::string::npos ? 10 : 11);
            _exit(error.find("(process " + std::to_string(getppid()) + ")") != std::string::npos ? 20 : 21);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), held ? 20 : 10) << (held ? "held: refused" : "free: started with a warning");
    }
    ::close(fd);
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

// A working directory deleted under the controller's feet is no permission
// problem: it says so, and does not start.
TEST(OneController, ADeletedWorkingDirectoryIsNamedAsSuch) {
    WorkDir dir;
    ShellRun r =
        run_shell(std::string("(mkdir gone && cd gone && rmdir ../gone && HOUSECTL_HARDWARE=sim HOUSECTL_USER=") +
                  Controller_user_name + " " HOUSECTL_PATH " </dev/null)");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "housectl: the working directory " + dir.path() +
                         "/gone was deleted: start housectl in a directory that exists\n");
}

}  // namespace
