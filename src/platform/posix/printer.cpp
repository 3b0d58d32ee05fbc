// The first parallel printer, opened for each line so that a printer
// switched off, out of paper or unplugged costs one lost line and no more.
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/fdio.h"
#include "platform/posix/posix.h"

namespace posix {
namespace {

constexpr int Patience_ms = 500;

class DevicePrinter : public Printer {
public:
    bool print(const std::string& line) override {
        const char* chosen = std::getenv("HOUSECTL_PRINTER");
        const char* path = chosen && *chosen ? chosen : "/dev/lp0";
        // Never created: a missing device is a missing printer. A character
        // device only, never through a link.
        std::string why;
        int fd = open_device(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_APPEND | O_CLOEXEC, false, why);
        if (fd < 0) return false;
        bool ok = write_all(fd, line, Patience_ms);
        if (::close(fd) != 0) ok = false;
        return ok;
    }
};

}  // namespace

std::unique_ptr<Printer> make_printer() { return std::make_unique<DevicePrinter>(); }

}  // namespace posix
