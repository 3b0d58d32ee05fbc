/*
 * Repeats write and poll until the bytes are out, an error comes or time runs out.
 */
#include "platform/posix/fdio.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace posix {

bool write_all(int fd, const std::string& bytes, int patience_ms) {
    using clock = std::chrono::steady_clock;
    // Fixed once, so all the waits share one limit.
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
        // A timeout returns 0, so write is tried once more before the deadline check gives up.
        if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
    return true;
}

}  // namespace posix
