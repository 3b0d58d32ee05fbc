// The system log: datagrams to /dev/log in the form syslog(3) sends them,
// which reaches the journal under the service and the system logger
// anywhere else; or, in a test build, to a socket of the test's own named by
// HOUSECTL_SYSLOG_SOCKET. Never written to the terminal, and never waited
// on: a logger that is gone or not keeping up loses the line, which is
// counted and told once the lines get through again. syslog(3) itself would
// wait for a logger that stopped reading, and drop a line it could not
// send without a word.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/posix/fixed_text.h"
#include "platform/posix/posix.h"

namespace posix {
namespace {

constexpr char Identity[] = "housectl";
constexpr char Device_path[] = "/dev/log";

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

// What a signal handler needs to send the program's last line: set once,
// before any handler can run, and only read afterwards.
struct LastWords {
    volatile std::sig_atomic_t ready = 0;
    int fd = -1;
    sockaddr_un to{};
    const SystemLog* log = nullptr;
} last_words;

class SocketLog : public SystemLog {
public:
    explicit SocketLog(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        to_.sun_family = AF_UNIX;
        if (path.size() < sizeof to_.sun_path) path.copy(to_.sun_path, path.size());
        if (!last_words.ready && fd_ >= 0) {
            last_words.fd = fd_;
            last_words.to = to_;
            last_words.log = this;
            last_words.ready = 1;
        }
    }
    ~SocketLog() override {
        if (last_words.log == this) last_words.ready = 0;
        if (fd_ >= 0) ::close(fd_);
    }

    void write(LogSeverity severity, const std::string& text) override {
        // The controller's thread and the MQTT bridge's write.
        std::lock_guard<std::mutex> lock(mutex_);
        if (lost_ > 0) {
            if (!send(LogSeverity::warning, "system log: " + std::to_string(lost_) +
                                                 (lost_ == 1 ? " line lost" : " lines lost"))) {
                ++lost_;
                return;
            }
            lost_ = 0;
        }
        if (!send(severity, text)) ++lost_;
    }

private:
    bool send(LogSeverity severity, const std::string& text) {
        if (fd_ < 0 || !to_.sun_path[0]) return false;
        std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
        std::string line = "<" + std::to_string(LOG_DAEMON | level_of(severity)) + ">" + stamp + " " + Identity + "[" +
                           std::to_string(::getpid()) + "]: " + text;
        return ::sendto(fd_, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                        reinterpret_cast<const sockaddr*>(&to_), sizeof to_) == static_cast<ssize_t>(line.size());
    }

    int fd_ = -1;
    sockaddr_un to_{};
    std::mutex mutex_;
    long lost_ = 0;  // since the last line that got through
};

}  // namespace

std::unique_ptr<SystemLog> make_system_log() {
    const char* path = test_settings_allowed() ? std::getenv("HOUSECTL_SYSLOG_SOCKET") : nullptr;
    return std::make_unique<SocketLog>(path && *path ? path : Device_path);
}

void write_last_words(const FixedText& text) {
    if (!last_words.ready) return;
    FixedText line;
    line << "<" << static_cast<long>(LOG_DAEMON | level_of(last_words.log->end_severity())) << ">" << Identity << "["
         << static_cast<long>(::getpid()) << "]: " << text;
    [[maybe_unused]] ssize_t sent =
        ::sendto(last_words.fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(&last_words.to), sizeof last_words.to);
}

}  // namespace posix
