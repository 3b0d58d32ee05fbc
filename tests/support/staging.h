#pragma once
// Programs run as another user. A test run as root runs its programs as
// (and lets housectl become) one unprivileged user, named here, so that the
// users this machine happens to have (a housectl user or not) change
// nothing. That user may not reach the checkout (a clone under /root or in
// a private temporary directory), so what it must run is staged first:
// copied into a directory of the test's own that every user can reach, and
// removed with it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

#include "support/spawn.h"

// The user a test run as root runs programs as.
inline constexpr char Controller_user_name[] = "nobody";

inline const passwd* controller_user() { return getpwnam(Controller_user_name); }

// In a test run as root, `path` is given to controller_user(), so that a
// program started as root can still use it once it has switched users.
inline void give_to_controller_user(const std::string& path) {
    if (geteuid() != 0) return;
    const passwd* pw = controller_user();
    ASSERT_NE(pw, nullptr) << "no user " << Controller_user_name << " on this machine";
    EXPECT_EQ(::chown(path.c_str(), pw->pw_uid, pw->pw_gid), 0) << path;
}

// `programs` where controller_user() can run them, side by side in one
// directory (a program that looks beside itself finds the others there).
// A test that does not run as root runs no program as another user: each
// is then run where it is.
class Staged {
public:
    Staged(std::initializer_list<std::string> programs) {
        for (const std::string& p : programs) path_[p] = p;
        if (geteuid() != 0) return;
        char tmpl[] = "/tmp/housectl-staged-XXXXXX";
        char* made = mkdtemp(tmpl);
        EXPECT_NE(made, nullptr) << "cannot make a staging directory";
        if (!made) return;
        dir_ = made;
        EXPECT_EQ(::chmod(made, 0755), 0);
        namespace fs = std::filesystem;
        for (const std::string& p : programs) {
            fs::path to = fs::path(dir_) / fs::path(p).filename();
            std::error_code ec;
            fs::copy_file(p, to, ec);
            EXPECT_FALSE(ec) << "cannot stage " << p << ": " << ec.message();
            EXPECT_EQ(::chmod(to.c_str(), 0755), 0) << to;
            path_[p] = to.string();
        }
    }
    ~Staged() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    Staged(const Staged&) = delete;
    Staged& operator=(const Staged&) = delete;

    // Where to run `program`, one of those staged.
    const std::string& operator[](const std::string& program) const { return path_.at(program); }

    // How to start a staged program: as controller_user() when the test
    // runs as root, else as the test runs.
    spawn::Start as_user() const {
        spawn::Start how;
        if (geteuid() == 0) {
            how.as_user = controller_user();
            EXPECT_NE(how.as_user, nullptr) << "no user " << Controller_user_name << " on this machine";
        }
        return how;
    }

private:
    std::string dir_;
    std::map<std::string, std::string> path_;
};
