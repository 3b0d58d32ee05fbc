// COM1 and COM2 as Linux serial devices: 1200 baud, 8 data bits, no parity,
// 1 stop bit, no handshake of any kind, bytes sent exactly as given.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/posix/fdio.h"
#include "platform/posix/posix.h"

namespace posix {
namespace {

constexpr int Baud = 1200;
constexpr int Ms_per_byte = 10 * 1000 / Baud + 1;  // start, 8 data and stop bits

bool configure(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;  // CLOCAL: carrier and modem lines are not looked at
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_oflag &= ~OPOST;
    cfsetospeed(&t, B1200);
    cfsetispeed(&t, B1200);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

class DeviceLine : public SerialLine {
public:
    explicit DeviceLine(int fd) : fd_(fd) {}
    ~DeviceLine() override {
        // Let what was sent go out, but not for ever: a line that does not
        // drain is cut off, so closing never hangs the end of the program.
        if (isatty(fd_)) {
            for (int i = 0; i < 40; ++i) {
                int queued = 0;
                if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            tcflush(fd_, TCOFLUSH);
        }
        ::close(fd_);
    }

    bool write(const std::string& bytes) override {
        // The kernel queues far more than a line; the wait only matters for
        // a line that has stopped sending.
        return write_all(fd_, bytes, 500 + Ms_per_byte * static_cast<int>(bytes.size()));
    }

private:
    int fd_;
};

class DeviceSerialPorts : public SerialPorts {
public:
    explicit DeviceSerialPorts(bool named_only) {
        for (int n = 1; n <= 2; ++n) lines_[n - 1] = open_device(n, named_only, errors_[n - 1]);
    }

    std::unique_ptr<SerialLine> open(int n, std::string& error) override {
        if (n != 1 && n != 2) {
            error = "there is no COM" + std::to_string(n);
            return nullptr;
        }
        if (!lines_[n - 1]) {
            error = errors_[n - 1];
            return nullptr;
        }
        errors_[n - 1] = "COM" + std::to_string(n) + " is already in use";
        return std::move(lines_[n - 1]);
    }

private:
    static std::unique_ptr<SerialLine> open_device(int n, bool named_only, std::string& error) {
        std::string name = "COM" + std::to_string(n);
        std::string variable = "HOUSECTL_" + name;
        const char* chosen = std::getenv(variable.c_str());
        if (named_only && !(chosen && *chosen)) {
            error = name + " is not opened: " + variable + " names no device";
            return nullptr;
        }
        std::string path = chosen && *chosen ? chosen : "/dev/ttyS" + std::to_string(n - 1);

        // A character device; with the simulated house a regular file will
        // do as well (a line watched in a file). Never through a link: the
        // line may be opened as root.
        std::string why;
        int fd = posix::open_device(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_APPEND | O_CLOEXEC, named_only, why);
        if (fd < 0) {
            error = "cannot open " + name + " (" + path + "): " + why + "; set " + variable +
                    " to the serial device to use";
            return nullptr;
        }
        // A device that is not a terminal (/dev/null), or a file, takes the
        // bytes as they are.
        if (isatty(fd) && !configure(fd)) {
            error = "cannot set up " + name + " (" + path + ") for 1200 baud 8N1: " + std::strerror(errno) + "; set " +
                    variable + " to the serial device to use";
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<DeviceLine>(fd);
    }

    std::unique_ptr<SerialLine> lines_[2];
    std::string errors_[2];
};

}  // namespace

std::unique_ptr<SerialPorts> make_serial(SerialDevices which) {
    return std::make_unique<DeviceSerialPorts>(which == SerialDevices::named_only);
}

}  // namespace posix
