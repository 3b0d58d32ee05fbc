// The settings only tests may make, honoured only by a program of a test
// build: the build writes `test-settings` beside its programs, and no
// install copies it. Whoever could put the file there could replace the
// program itself; a file of another owner (a copy of the program in a
// directory others can write) does not count.
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix.h"

namespace posix {
namespace {

bool find_test_settings() {
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    std::string program(exe, static_cast<size_t>(n));
    std::string marker = program.substr(0, program.find_last_of('/') + 1) + Test_settings_file;
    struct stat p, m;
    return ::stat(program.c_str(), &p) == 0 && ::lstat(marker.c_str(), &m) == 0 && S_ISREG(m.st_mode) &&
           m.st_uid == p.st_uid;
}

}  // namespace

bool test_settings_allowed() {
    static const bool allowed = find_test_settings();
    return allowed;
}

}  // namespace posix
