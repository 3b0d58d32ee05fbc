// Direct I/O-port access: ioperm where the processor has port instructions,
// /dev/port otherwise. Only the ranges of the controller's own cards are
// opened (or, for the port scanner, the range it reads and never writes);
// any other address reads 255 and takes no writes, as an empty bus would,
// so a wrong address can never reach the machine's own chips.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <sys/prctl.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define HOUSECTL_HAVE_IOPERM 1
#endif

#include "platform/posix/posix.h"

namespace posix {
namespace {

struct Range {
    uint16_t first, count;
};

const Range Controller_ranges[] = {
    {0x278, 3},                          // printer ports that may carry the X-10 interface
    {0x378, 3}, {0x3BC, 3}, {0x201, 1},  // the game port and its thermistors
    {0x330, 8},                          // the A/D card at 816
    {0x380, 2},                          // the interface board at 896
    {0x3DC, 2},                          // where the board is looked for while simulate I/O is on
};

// The pairs the port scanner reads: 0x20C to 0x3FF.
const Range Scan_ranges[] = {{0x20C, 0x3FF - 0x20C + 1}};

class HardwarePorts : public Ports {
public:
    HardwarePorts(int dev_port, std::span<const Range> ranges = Controller_ranges, bool writable = true)
        : ranges_(ranges), writable_(writable), dev_port_(dev_port) {}
    ~HardwarePorts() override {
        if (dev_port_ >= 0) ::close(dev_port_);
    }

    uint8_t in(uint16_t port) override {
        if (!in_ranges(port)) return 255;
        if (dev_port_ < 0) return port_in(port);
        uint8_t v = 255;
        if (::pread(dev_port_, &v, 1, port) != 1) v = 255;
        return v;
    }

    void out(uint16_t port, uint8_t value) override {
        if (!writable_ || !in_ranges(port)) return;
        if (dev_port_ < 0) port_out(port, value);
        else if (::pwrite(dev_port_, &value, 1, port) != 1) {
            // A failed write is lost, like every device failure.
        }
    }

private:
    bool in_ranges(uint16_t port) const {
        for (const Range& r : ranges_)
            if (port >= r.first && port < r.first + r.count) return true;
        return false;
    }
#ifdef HOUSECTL_HAVE_IOPERM
    static uint8_t port_in(uint16_t port) { return inb(port); }
    static void port_out(uint16_t port, uint8_t value) { outb(value, port); }
#else
    static uint8_t port_in(uint16_t) { return 255; }
    static void port_out(uint16_t, uint8_t) {}
#endif
    std::span<const Range> ranges_;
    bool writable_;
    int dev_port_;  // -1 when the port instructions are used
};

// The kernel's lockdown (as under Secure Boot) refuses port access even to
// a process that has the capability for it.
bool kernel_locked_down() {
    int fd = ::open("/sys/kernel/security/lockdown", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[128] = {};
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return false;
    return std::strstr(text, "[integrity]") || std::strstr(text, "[confidentiality]");
}

// What ioperm (0: not tried) and /dev/port answered, as a refusal names it.
std::string answers_of(int ioperm_error, int dev_port_error) {
    std::string answers = "/dev/port: " + std::string(std::strerror(dev_port_error));
    if (ioperm_error != 0) answers = "ioperm: " + std::string(std::strerror(ioperm_error)) + "; " + answers;
    return answers;
}

// Access to `ranges`: ioperm for each range in turn where the processor has
// port instructions (dev_port -1), else /dev/port opened with `flags`
// (dev_port its descriptor). False when both are refused, with their
// answers in ioperm_error (0: not tried) and dev_port_error.
bool reach_ports(std::span<const Range> ranges, int flags, int& dev_port, int& ioperm_error, int& dev_port_error) {
    ioperm_error = 0;
#ifdef HOUSECTL_HAVE_IOPERM
    bool all = true;
    for (const Range& r : ranges)
        if (ioperm(r.first, r.count, 1) != 0) {
            ioperm_error = errno;
            all = false;
            break;
        }
    if (all) {
        dev_port = -1;
        return true;
    }
#endif
    dev_port = ::open("/dev/port", flags | O_CLOEXEC);
    if (dev_port >= 0) return true;
    dev_port_error = errno;
    return false;
}

// Who asks for the ports: the ports named in a refusal, the program, what
// it wants them for, its way to the simulated house, and where it is given
// them already.
struct Asker {
    const char* ports;
    const char* program;
    const char* purpose;
    const char* simulate;
    const char* given_by;
};
const Asker Controller_asks{"the I/O ports", "housectl", "drive the house",
                            "set HOUSECTL_HARDWARE=sim to run the simulated house", " (the housectl service has it)"};
const Asker Scanner_asks{"the I/O ports 0x20C to 0x3FF", "bitscan", "scan them",
                         "set HOUSECTL_HARDWARE=sim to scan the simulated house", ""};

// Why the ports could not be had and what to do about it, from what ioperm
// (0: not tried, the processor has no port instructions) and /dev/port
// answered.
std::string refusal(const Asker& who, int ioperm_error, int dev_port_error) {
    std::string answers = answers_of(ioperm_error, dev_port_error);
    const std::string simulate = who.simulate;
    bool no_ioperm = ioperm_error == 0 || ioperm_error == ENOSYS || ioperm_error == EINVAL;
    bool no_dev_port = dev_port_error == ENOENT || dev_port_error == ENXIO || dev_port_error == ENODEV;
    bool refused = ioperm_error == EPERM || dev_port_error == EPERM || dev_port_error == EACCES;
    std::string text = std::string("no access to ") + who.ports + " (" + answers + "): ";
    if (no_ioperm && no_dev_port)
        return text + "this system has no ISA I/O ports to give, as in a virtual machine or a container; " + simulate;
    if (refused && kernel_locked_down())
        return text +
               "the kernel is locked down (as under Secure Boot) and refuses port access to everyone; "
               "boot it without lockdown to " +
               who.purpose + ", or " + simulate;
    if (refused && geteuid() == 0)
        return text +
               "refused to root, which lacks the CAP_SYS_RAWIO capability here (a container, or a "
               "service without AmbientCapabilities=CAP_SYS_RAWIO); grant it, or " +
               simulate;
    const std::string run = std::string("run ") + who.program + " as root or with the CAP_SYS_RAWIO capability";
    if (refused) return text + "permission refused; " + run + who.given_by + ", or " + simulate;
    return text + run + ", or " + simulate;
}

}  // namespace

std::unique_ptr<Ports> open_ports(std::string& error) {
    int dev_port = -1, ioperm_error = 0, dev_port_error = 0;
    if (!reach_ports(Controller_ranges, O_RDWR, dev_port, ioperm_error, dev_port_error)) {
        error = refusal(Controller_asks, ioperm_error, dev_port_error);
        return nullptr;
    }
    // Port access stays with the process once granted. No other process of
    // the user the controller runs as may trace it and reach the ports
    // through it.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    return std::make_unique<HardwarePorts>(dev_port);
}

std::unique_ptr<Ports> open_scan_ports(std::string& error) {
    int dev_port = -1, ioperm_error = 0, dev_port_error = 0;
    if (!reach_ports(Scan_ranges, O_RDONLY, dev_port, ioperm_error, dev_port_error)) {
        error = refusal(Scanner_asks, ioperm_error, dev_port_error);
        return nullptr;
    }
    return std::make_unique<HardwarePorts>(dev_port, Scan_ranges, false);
}

void give_up_port_access() {
#ifdef HOUSECTL_HAVE_IOPERM
    ioperm(0, 65536, 0);  // every port at once; giving access up needs no privilege
#endif
    // /dev/port, when that is the way in, is closed on exec.
}

}  // namespace posix
