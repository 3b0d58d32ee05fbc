/*
 * Writes a buffer out under one overall deadline, and opens device paths, judging the file by its
 * open descriptor. The two functions share no state; a descriptor that open_device returns is the
 * caller's to close, and one it rejects is closed here.
 */
#include "platform/posix/fdio.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace posix {

bool write_all(int fd, const std::string& bytes, int patience_ms) {
    using clock = std::chrono::steady_clock;
    // Set once, so partial writes do not renew the patience.
    const auto deadline = clock::now() + std::chrono::milliseconds(patience_ms);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        // A timeout or a signal is not yet a failure: the write is tried again, and the deadline
        // test ends the loop if nothing moves.
        if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
    return true;
}

int open_device(const std::string& path, int flags, bool regular_files, std::string& why) {
    open_how how{};
    how.flags = static_cast<__u64>(flags);
    // A link in any part of the path makes the open fail with ELOOP, which gets its own message
    // below.
    how.resolve = RESOLVE_NO_SYMLINKS;
    int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
    // A kernel before openat2 (5.6) refuses a link at the end of the path only.
    if (fd < 0 && errno == ENOSYS) fd = ::open(path.c_str(), flags | O_NOFOLLOW);
    if (fd < 0) {
        if (errno != ELOOP) {
            why = std::strerror(errno);
            return -1;
        }
        // When the target cannot be resolved this is null, and the message leaves it out.
        char* target = ::realpath(path.c_str(), nullptr);
        why = std::string("a symbolic link is on the way") + (target ? std::string(" (to ") + target + ")" : "") +
              ": name the device itself";
        std::free(target);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (S_ISCHR(st.st_mode) || (regular_files && S_ISREG(st.st_mode))) {
        return fd;
    } else {
        why = std::string(S_ISREG(st.st_mode) ? "a regular file" : "not a device") +
              (regular_files ? ", not a character device or a regular file" : ", not a character device");
    }
    ::close(fd);
    return -1;
}

}  // namespace posix
