// The system log: syslog(3), which reaches the journal under the service
// and /dev/log anywhere else; or, for tests, a datagram socket of their own
// named by HOUSECTL_SYSLOG_SOCKET, sent the same lines in the form a system
// logger reads from /dev/log. Neither ever writes to the terminal.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/posix/posix.h"

namespace posix {
namespace {

constexpr char Identity[] = "housectl";

int level_of(LogSeverity severity) {
    switch (severity) {
    case LogSeverity::alert:
        return LOG_ALERT;
    case LogSeverity::error:
        return LOG_ERR;
    case LogSeverity::warning:
        return LOG_WARNING;
    case LogSeverity::notice:
        return LOG_NOTICE;
    }
    return LOG_NOTICE;
}

class Syslog : public SystemLog {
public:
    Syslog() { ::openlog(Identity, LOG_PID | LOG_NDELAY, LOG_DAEMON); }
    ~Syslog() override { ::closelog(); }
    void write(LogSeverity severity, const std::string& text) override {
        ::syslog(level_of(severity), "%s", text.c_str());
    }
};

// Lines sent to a socket path, never waited on: a reader that is not
// keeping up loses lines, the controller goes on.
class SocketLog : public SystemLog {
public:
    explicit SocketLog(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        to_.sun_family = AF_UNIX;
        ::strncpy(to_.sun_path, path.c_str(), sizeof to_.sun_path - 1);
    }
    ~SocketLog() override {
        if (fd_ >= 0) ::close(fd_);
    }
    void write(LogSeverity severity, const std::string& text) override {
        if (fd_ < 0) return;
        std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
        std::string line = "<" + std::to_string(LOG_DAEMON | level_of(severity)) + ">" + stamp + " " + Identity + "[" +
                           std::to_string(::getpid()) + "]: " + text;
        [[maybe_unused]] ssize_t sent = ::sendto(fd_, line.data(), line.size(), MSG_NOSIGNAL,
                                                 reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
    }

private:
    int fd_ = -1;
    sockaddr_un to_{};
};

}  // namespace

std::unique_ptr<SystemLog> make_system_log() {
    const char* path = std::getenv("HOUSECTL_SYSLOG_SOCKET");
    if (path && *path) return std::make_unique<SocketLog>(path);
    return std::make_unique<Syslog>();
}

}  // namespace posix
