#pragma once
// File permissions that hold for the superuser too: for as long as it
// lives, the calling thread runs without the capabilities that let root
// write, create and delete where the permissions say no. Tests run as root
// in CI, and a read-only directory must still be read-only there.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class PermissionsBindRoot {
public:
    PermissionsBindRoot() {
        if (geteuid() != 0) return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            dropped[cap / 32].effective &= ~(1u << (cap % 32));
        dropped_ = syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~PermissionsBindRoot() {
        if (dropped_) syscall(SYS_capset, &header_, saved_);
    }
    PermissionsBindRoot(const PermissionsBindRoot&) = delete;
    PermissionsBindRoot& operator=(const PermissionsBindRoot&) = delete;

    // False when running as root and the capabilities could not be put down.
    bool holds() const { return geteuid() != 0 || dropped_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};
