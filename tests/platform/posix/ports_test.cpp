// A house PC's I/O ports refused: housectl and bitscan name what the kernel
// answered and what to do, in one line, instead of telling root to become
// root.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include "support/spawn.h"
#include "support/staging.h"
#include "support/workdir.h"

namespace {

// Whether this process is refused the ports too, asked without writing to
// any: only then may the real house be asked for, with nothing to drive.
bool ports_refused_here(int& ioperm_error, int& dev_port_error) {
    ioperm_error = ENOSYS;
#if defined(__x86_64__) || defined(__i386__)
    if (ioperm(0x380, 2, 1) == 0) {
        ioperm(0x380, 2, 0);
        return false;
    }
    ioperm_error = errno;
#endif
    int fd = ::open("/dev/port", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    dev_port_error = errno;
    return true;
}

TEST(PortAccess, RefusalNamesTheCauseAndTheRemedy) {
    int ioperm_error = 0, dev_port_error = 0;
    if (!ports_refused_here(ioperm_error, dev_port_error))
        GTEST_SKIP() << "this machine grants I/O port access: housectl would drive its ports";
    const struct Case {
        const char* program;
        const char* name;
        const char* ports;
    } cases[] = {
        {HOUSECTL_PATH, "housectl", "the I/O ports ("},
        {BITSCAN_PATH, "bitscan", "the I/O ports 0x20C to 0x3FF ("},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorkDir dir;
        spawn::OnTerminal p({k.program},
                            {"HOUSECTL_HARDWARE=pc", std::string("HOUSECTL_USER=") + Controller_user_name});
        EXPECT_EQ(p.finish(10), 2);
        std::string err = p.standard_error();
        EXPECT_EQ(err.rfind(std::string(k.name) + ": no access to " + k.ports, 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_NE(err.find(std::string("/dev/port: ") + std::strerror(dev_port_error)), std::string::npos) << err;
        EXPECT_NE(err.find("HOUSECTL_HARDWARE=sim"), std::string::npos) << err;
        bool no_ports = (ioperm_error == ENOSYS || ioperm_error == EINVAL) && dev_port_error == ENOENT;
        if (no_ports) {
            EXPECT_NE(err.find("virtual machine or a container"), std::string::npos) << err;
        }
        if (geteuid() == 0) {
            EXPECT_EQ(err.find("as root"), std::string::npos) << err;
        }
    }
}

}  // namespace
