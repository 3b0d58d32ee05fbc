// Giving up root and every capability once the devices that need them are
// open, so that nothing the controller does later (the lister, the pager, a
// fault) can reach more than an unprivileged user could.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "platform/posix/instance.h"
#include "platform/posix/posix.h"

namespace posix {
namespace {

const char* const Dedicated_user = "housectl";

using CapData = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];

bool capabilities(CapData& data) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool clear_capabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    CapData none{};
    return syscall(SYS_capset, &header, none) == 0;
}

bool any_capability_left() {
    CapData data{};
    if (!capabilities(data)) return true;
    for (const auto& d : data)
        if (d.effective || d.permitted || d.inheritable) return true;
    // The ambient set, one capability at a time up to the last one the
    // kernel knows (it answers EINVAL past it, and on kernels without
    // ambient capabilities).
    for (int cap = 0;; ++cap) {
        int set = prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap, 0, 0);
        if (set < 0) return false;
        if (set == 1) return true;
    }
}

std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// The user to become. HOUSECTL_USER is taken only from a caller who could
// become that user anyway, never across a set-user-ID start. There is no
// fallback: a user that other programs share (nobody) could take the lock,
// or end the controller with a signal.
bool choose_account(RunAs& a, std::string& error) {
    const char* chosen = secure_getenv("HOUSECTL_USER");
    passwd* pw = nullptr;
    if (chosen && *chosen) {
        pw = getpwnam(chosen);
        if (!pw) {
            error = std::string("HOUSECTL_USER is \"") + chosen + "\", which is no user of this machine";
            return false;
        }
    } else {
        pw = getpwnam(Dedicated_user);
        if (!pw) {
            error = std::string("there is no user ") + Dedicated_user +
                    " to run as: make it (adduser --system --group --home /var/lib/housectl " + Dedicated_user +
                    ") or name another user in HOUSECTL_USER";
            return false;
        }
    }
    if (pw->pw_uid == 0) {
        error = std::string("the user ") + pw->pw_name +
                " has user ID 0, which is root: set HOUSECTL_USER to an unprivileged user";
        return false;
    }
    a.name = pw->pw_name;
    a.uid = pw->pw_uid;
    a.gid = pw->pw_gid;
    return true;
}

bool become(const RunAs& a, std::string& error) {
    hand_lock_file_to(a.uid, a.gid);
    if (initgroups(a.name.c_str(), a.gid) != 0) error = failed("initgroups(" + a.name + ")");
    else if (setresgid(a.gid, a.gid, a.gid) != 0) error = failed("setresgid(" + std::to_string(a.gid) + ")");
    else if (setresuid(a.uid, a.uid, a.uid) != 0) error = failed("setresuid(" + std::to_string(a.uid) + ")");
    else return true;
    return false;
}

// The user, its group and its supplementary groups are in force, and no
// way back to root is left.
bool became(const RunAs& a) {
    uid_t r, e, s;
    gid_t rg, eg, sg;
    if (getresuid(&r, &e, &s) != 0 || r != a.uid || e != a.uid || s != a.uid) return false;
    if (getresgid(&rg, &eg, &sg) != 0 || rg != a.gid || eg != a.gid || sg != a.gid) return false;
    int n = getgroups(0, nullptr);
    if (n < 0) return false;
    std::vector<gid_t> have(static_cast<size_t>(n));
    if (getgroups(n, have.data()) != n) return false;
    int m = 0;
    getgrouplist(a.name.c_str(), a.gid, nullptr, &m);
    std::vector<gid_t> want(static_cast<size_t>(m));
    if (getgrouplist(a.name.c_str(), a.gid, want.data(), &m) < 0) return false;
    want.resize(static_cast<size_t>(m));
    std::sort(have.begin(), have.end());
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    have.erase(std::unique(have.begin(), have.end()), have.end());
    return have == want && setuid(0) != 0;
}

}  // namespace

bool choose_user(RunAs& who, std::string& error) {
    uid_t r, e, s;
    if (getresuid(&r, &e, &s) != 0) {
        error = failed("getresuid");
        return false;
    }
    who = RunAs{};
    who.root = r == 0 || e == 0 || s == 0;
    if (who.root) {
        if (choose_account(who, error)) return true;
        error = "cannot give up root: " + error;
        return false;
    }
    who.uid = e;
    who.gid = getegid();
    if (const passwd* pw = getpwuid(e)) who.name = pw->pw_name;
    return true;
}

bool drop_privileges(const RunAs& account, std::string& error) {
    bool root = account.root;
    // Whether root could write the working directory; a directory nobody
    // can write (a read-only disk) is reported at start-up, not refused.
    bool writable_as_root = root && ::access(".", W_OK | X_OK) == 0;
    if (root && !become(account, error)) {
        error = "cannot give up root: " + error;
        return false;
    }
    // No program run later gains privilege on exec (a set-user-ID program,
    // file capabilities), and every capability goes.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        error = failed("cannot give up privileges: prctl(PR_SET_NO_NEW_PRIVS)");
        return false;
    }
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);  // fails only where there are none
    if (!clear_capabilities()) {
        error = failed("cannot give up capabilities: capset");
        return false;
    }
    if (any_capability_left()) {
        error = "capabilities remain after giving them up; refusing to run with them";
        return false;
    }
    if (root && !became(account)) {
        error = "the switch to the user " + account.name + " did not take; refusing to run as root";
        return false;
    }
    // Every file of the controller lives in the working directory: when
    // the switch itself took the writing away, every line and snapshot
    // would be lost.
    if (writable_as_root && ::access(".", W_OK | X_OK) != 0) {
        error = "the user " + account.name + ", which housectl runs as, cannot write the working directory (" +
                std::strerror(errno) + "): give the directory to that user or set HOUSECTL_USER";
        return false;
    }
    return true;
}

}  // namespace posix
