#pragma once
// A fresh temporary working directory for the life of a test.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class WorkDir {
public:
    WorkDir() {
        char tmpl[] = "/tmp/housectl-test-XXXXXX";
        char* dir = mkdtemp(tmpl);
        EXPECT_NE(dir, nullptr);
        path_ = dir ? dir : "/tmp";
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~WorkDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::filesystem::path old_;
};

// The user housectl becomes when it is started as root and HOUSECTL_USER is
// not set: "housectl" when that user exists, else "nobody".
inline const passwd* controller_user() {
    if (const passwd* pw = getpwnam("housectl")) return pw;
    return getpwnam("nobody");
}

// In a test run as root, `path` is given to controller_user(), so that a
// housectl started as root can still use it once it has switched users.
inline void give_to_controller_user(const std::string& path) {
    if (geteuid() != 0) return;
    const passwd* pw = controller_user();
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(::chown(path.c_str(), pw->pw_uid, pw->pw_gid), 0) << path;
}
