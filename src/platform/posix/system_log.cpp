// The system log: datagrams to /dev/log in the form syslog(3) sends them,
// which reaches the journal under the service and the system logger
// anywhere else; under the service, whose standard error is the journal,
// datagrams of the journal's own native form to its socket instead, which
// keep a line's fields (its message id, the sensor it names) beside its
// text; or, in a test build, to a socket of the test's own named by
// HOUSECTL_SYSLOG_SOCKET (syslog form) or HOUSECTL_JOURNAL_SOCKET (the
// journal's). Never written to the terminal, and never waited on: a logger
// that is gone or not keeping up loses the line, which is counted and told
// once the lines get through again. syslog(3) itself would wait for a
// logger that stopped reading, and drop a line it could not send without a
// word; libsystemd's sd_journal_send waits too, on a journal that stopped
// reading (its socket blocks), so it is not used.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/posix/fixed_text.h"
#include "platform/posix/posix.h"

namespace posix {
namespace {

constexpr char Identity[] = "housectl";
constexpr char Device_path[] = "/dev/log";
constexpr char Journal_path[] = "/run/systemd/journal/socket";
// The daemon facility, as the journal's SYSLOG_FACILITY= has it.
constexpr int Facility = LOG_DAEMON >> 3;

int level_of(LogSeverity severity) {
    switch (severity) {
        case LogSeverity::alert: return LOG_ALERT;
        case LogSeverity::error: return LOG_ERR;
        case LogSeverity::warning: return LOG_WARNING;
        case LogSeverity::notice: return LOG_NOTICE;
    }
    return LOG_NOTICE;
}

// What a signal handler needs to send the program's last line: set once,
// before any handler can run, and only read afterwards.
struct LastWords {
    volatile std::sig_atomic_t ready = 0;
    bool journal = false;
    int fd = -1;
    sockaddr_un to{};
    const SystemLog* log = nullptr;
} last_words;

// A text as a field of the journal's native form, which takes a value
// with a line feed only in a binary form: control bytes become blanks.
std::string field_text(const std::string& text) {
    std::string out = text;
    for (char& ch : out)
        if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
    return out;
}

class SocketLog : public SystemLog {
public:
    SocketLog(const std::string& path, bool journal) : journal_(journal) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        to_.sun_family = AF_UNIX;
        if (path.size() < sizeof to_.sun_path) path.copy(to_.sun_path, path.size());
        if (!last_words.ready && fd_ >= 0) {
            last_words.fd = fd_;
            last_words.journal = journal_;
            last_words.to = to_;
            last_words.log = this;
            last_words.ready = 1;
        }
    }
    ~SocketLog() override {
        if (last_words.log == this) last_words.ready = 0;
        if (fd_ >= 0) ::close(fd_);
    }

    using SystemLog::write;
    void write(LogSeverity severity, const std::string& text, const LogFields& fields) override {
        // The controller's thread and the MQTT bridge's write.
        std::lock_guard<std::mutex> lock(mutex_);
        if (lost_ > 0) {
            if (!send(LogSeverity::warning,
                      "system log: " + std::to_string(lost_) + (lost_ == 1 ? " line lost" : " lines lost"), {})) {
                ++lost_;
                return;
            }
            lost_ = 0;
        }
        if (!send(severity, text, fields)) ++lost_;
    }

private:
    bool send(LogSeverity severity, const std::string& text, const LogFields& fields) {
        if (fd_ < 0 || !to_.sun_path[0]) return false;
        std::string line = journal_ ? journal_entry(severity, text, fields) : syslog_line(severity, text);
        return ::sendto(fd_, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                        reinterpret_cast<const sockaddr*>(&to_), sizeof to_) == static_cast<ssize_t>(line.size());
    }

    static std::string journal_entry(LogSeverity severity, const std::string& text, const LogFields& fields) {
        std::string entry = "PRIORITY=" + std::to_string(level_of(severity)) +
                            "\nSYSLOG_FACILITY=" + std::to_string(Facility) + "\nSYSLOG_IDENTIFIER=" + Identity + "\n";
        if (fields.message_id) entry += std::string("MESSAGE_ID=") + fields.message_id + "\n";
        if (fields.sensor) entry += std::string("HOUSECTL_SENSOR=") + fields.sensor + "\n";
        return entry + "MESSAGE=" + field_text(text) + "\n";
    }

    static std::string syslog_line(LogSeverity severity, const std::string& text) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
        return "<" + std::to_string(LOG_DAEMON | level_of(severity)) + ">" + stamp + " " + Identity + "[" +
               std::to_string(::getpid()) + "]: " + text;
    }

    bool journal_;
    int fd_ = -1;
    sockaddr_un to_{};
    std::mutex mutex_;
    long lost_ = 0;  // since the last line that got through
};

}  // namespace

bool stderr_is_journal() {
    // "device:inode" of the stream the service manager connected.
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long dev = 0, ino = 0;
    char end = 0;
    struct stat st;
    return std::sscanf(stream, "%llu:%llu%c", &dev, &ino, &end) == 2 && ::fstat(STDERR_FILENO, &st) == 0 &&
           st.st_dev == dev && st.st_ino == ino;
}

std::string stderr_line(LogSeverity severity, const std::string& text, bool journal) {
    // The service manager's priority prefixes (sd-daemon.h's SD_ALERT, ...).
    return (journal ? "<" + std::to_string(level_of(severity)) + ">" : std::string()) + "housectl: " + text + "\n";
}

void print_line(LogSeverity severity, const std::string& text) {
    static const bool journal = stderr_is_journal();
    std::string line = stderr_line(severity, text, journal);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::unique_ptr<SystemLog> make_system_log() {
    if (test_settings_allowed()) {
        if (const char* path = std::getenv("HOUSECTL_SYSLOG_SOCKET"); path && *path)
            return std::make_unique<SocketLog>(path, false);
        if (const char* path = std::getenv("HOUSECTL_JOURNAL_SOCKET"); path && *path)
            return std::make_unique<SocketLog>(path, true);
    }
    struct stat st;
    bool journal = stderr_is_journal() && ::stat(Journal_path, &st) == 0 && S_ISSOCK(st.st_mode);
    return std::make_unique<SocketLog>(journal ? Journal_path : Device_path, journal);
}

void write_last_words(const FixedText& text) {
    if (!last_words.ready) return;
    FixedText line;
    long level = level_of(last_words.log->end_severity());
    if (last_words.journal)
        line << "PRIORITY=" << level << "\nSYSLOG_FACILITY=" << static_cast<long>(Facility)
             << "\nSYSLOG_IDENTIFIER=" << Identity << "\nMESSAGE=" << text << "\n";
    else
        line << "<" << (LOG_DAEMON | level) << ">" << Identity << "[" << static_cast<long>(::getpid()) << "]: " << text;
    [[maybe_unused]] ssize_t sent = ::sendto(last_words.fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                                             reinterpret_cast<const sockaddr*>(&last_words.to), sizeof last_words.to);
}

}  // namespace posix
