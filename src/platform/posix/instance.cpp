// The lock is an flock() on housectl.lock: it goes with the process, however
// it ends, so a lock file left behind by a crash never stops the next start.
#include "platform/posix/instance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace posix {
namespace {

std::string current_directory() {
    char path[4096];
    if (::getcwd(path, sizeof path)) return path;
    return "the working directory";
}

// The process ID the holder wrote into the lock file, or "" when unknown.
std::string holder(int fd) {
    char text[32] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return "";
    std::string pid(text, static_cast<size_t>(n));
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r')) pid.pop_back();
    return pid.find_first_not_of("0123456789") == std::string::npos ? pid : "";
}

}  // namespace

bool lock_working_directory(std::string& error, std::string& warning) {
    bool writable = true;
    int fd = ::open(Lock_file, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        // A lock file made by another user (root, say) still locks read-only.
        writable = false;
        int cause = errno;
        fd = ::open(Lock_file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            if (cause != EACCES && cause != EROFS && cause != EPERM)
                warning = std::string("cannot make the lock file ") + Lock_file + ": " + std::strerror(cause) +
                          "; a second housectl in this directory would not be stopped";
            return true;
        }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int cause = errno;
        if (cause == EWOULDBLOCK) {
            std::string pid = holder(fd);
            error = "another housectl" + (pid.empty() ? std::string() : " (process " + pid + ")") +
                    " is already running in " + current_directory() + "; one controller per working directory";
            ::close(fd);
            return false;
        }
        warning = std::string("cannot lock ") + Lock_file + ": " + std::strerror(cause) +
                  "; a second housectl in this directory would not be stopped";
        ::close(fd);
        return true;
    }
    if (writable) {
        std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
            // The process ID only makes the refusal clearer.
        }
    }
    // The descriptor stays open, and the lock held, for the life of the process.
    return true;
}

bool working_directory_writable(std::string& warning) {
    if (::access(".", W_OK | X_OK) == 0) return true;
    warning = "the working directory " + current_directory() + " cannot be written (" + std::strerror(errno) +
              "): house.log, the snapshots and the other files are not kept while this lasts";
    return false;
}

}  // namespace posix
