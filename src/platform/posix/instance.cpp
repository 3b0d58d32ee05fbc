// The lock is a write lock (fcntl) on housectl.lock: it goes with the
// process, however it ends, so a lock file left behind by a crash never
// stops the next start. Taking it needs the file open for writing, and the
// file is its owner's alone (0600): no other user can take the lock, or
// queue for it, and so keep the next controller out.
#include "platform/posix/instance.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace posix {
namespace {

constexpr mode_t Lock_mode = 0600;

// The descriptor that holds the lock, for the life of the process: closing
// any descriptor of the file would give the lock up.
int lock_fd = -1;

std::string current_directory() {
    char path[4096];
    if (::getcwd(path, sizeof path)) return path;
    return "the working directory";
}

// A working directory that was deleted can never be written again, and
// nothing of the controller would be kept: "the working directory PATH was
// deleted" when it is so, else empty.
std::string deleted_directory() {
    struct stat st;
    if (::stat(".", &st) != 0 || st.st_nlink != 0) return "";
    char path[4096];
    ssize_t n = ::readlink("/proc/self/cwd", path, sizeof path - 1);
    std::string name = n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
    const std::string mark = " (deleted)";
    if (name.size() > mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0)
        name.resize(name.size() - mark.size());
    return "the working directory " + (name.empty() ? std::string() : name + " ") +
           "was deleted: start housectl in a directory that exists";
}

std::string no_second_stopped(const std::string& what) {
    return what + "; a second housectl in this directory would not be stopped";
}

flock whole_file(short type) {
    flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;
    return l;
}

// The process that holds a lock on the file, 0 when none does (or the
// kernel cannot say).
pid_t holder(int fd) {
    flock l = whole_file(F_WRLCK);
    if (::fcntl(fd, F_GETLK, &l) != 0 || l.l_type == F_UNLCK) return 0;
    return l.l_pid > 0 ? l.l_pid : 0;
}

std::string user_name(uid_t uid) {
    const passwd* pw = getpwuid(uid);
    return pw ? pw->pw_name : "with user ID " + std::to_string(uid);
}

// The owner's own group (the user private group a umask of 002 leaves
// group-writable files in): named for the owner, its primary group, with
// no other member.
bool private_group_of(uid_t owner, gid_t group) {
    const passwd* pw = getpwuid(owner);
    if (!pw || pw->pw_gid != group) return false;
    std::string name = pw->pw_name;
    const struct group* gr = getgrgid(group);
    if (!gr || name != gr->gr_name) return false;
    for (char** member = gr->gr_mem; *member; ++member)
        if (name != *member) return false;
    return true;
}

bool lock_file_usable(const struct stat& st, uid_t runs_as, std::string& error) {
    const std::string remedy = ": remove it (rm " + current_directory() + "/" + Lock_file + ")";
    if (S_ISLNK(st.st_mode)) error = std::string(Lock_file) + " is a symbolic link" + remedy;
    else if (!S_ISREG(st.st_mode)) error = std::string(Lock_file) + " is not a regular file" + remedy;
    else if (st.st_nlink > 1) error = std::string(Lock_file) + " has a second name (a hard link)" + remedy;
    else if (st.st_uid != 0 && st.st_uid != runs_as)
        error = std::string(Lock_file) + " belongs to the user " + user_name(st.st_uid) + remedy;
    else return true;
    return false;
}

std::string already_running(pid_t pid) {
    return "another housectl" + (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
           " is already running in " + current_directory() + "; one controller per working directory";
}

}  // namespace

bool check_working_directory(uid_t runs_as, std::string& error) {
    struct stat st;
    if (::stat(".", &st) != 0) return true;  // working_directory_writable says why
    std::string dir = current_directory();
    if (st.st_uid != 0 && st.st_uid != runs_as) {
        error = "the working directory " + dir + " belongs to the user " + user_name(st.st_uid) + ", not to root or " +
                user_name(runs_as) + ", which housectl runs as: chown " + user_name(runs_as) + ": " + dir;
        return false;
    }
    bool others_write = (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !private_group_of(st.st_uid, st.st_gid));
    if (others_write) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        error = "the working directory " + dir + " can be written by other users (mode " + mode +
                "), who could put files in housectl's place: chmod go-w " + dir;
        return false;
    }
    return true;
}

bool lock_working_directory(uid_t runs_as, std::string& error, std::string& warning) {
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    // Something else in the lock file's place, or another user's lock file,
    // would let another process keep this one out or share the directory:
    // refused, with the remedy.
    struct stat found;
    if (::lstat(Lock_file, &found) == 0 && !lock_file_usable(found, runs_as, error)) return false;
    int fd = ::open(Lock_file, O_RDWR | O_CREAT | flags, Lock_mode);
    if (fd < 0) {
        int cause = errno;
        if (cause == ENOENT && !(error = deleted_directory()).empty()) return false;
        // A directory that cannot be written and has no lock file yet is
        // reported by working_directory_writable.
        if ((cause == EACCES || cause == EROFS || cause == EPERM) &&
            ::faccessat(AT_FDCWD, Lock_file, F_OK, AT_SYMLINK_NOFOLLOW) != 0)
            return true;
        // Somebody else's lock file: it can still say whether a controller
        // holds it, but this one cannot lock it.
        int seen = ::open(Lock_file, O_RDONLY | flags);
        pid_t pid = seen >= 0 ? holder(seen) : 0;
        if (seen >= 0) ::close(seen);
        if (pid > 0) {
            error = already_running(pid);
            return false;
        }
        warning =
            no_second_stopped(std::string("cannot open the lock file ") + Lock_file + ": " + std::strerror(cause));
        return true;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !lock_file_usable(st, runs_as, error)) {
        ::close(fd);
        return false;
    }
    flock l = whole_file(F_WRLCK);
    if (::fcntl(fd, F_SETLK, &l) != 0) {
        int cause = errno;
        if (cause == EAGAIN || cause == EACCES) {
            error = already_running(holder(fd));
            ::close(fd);
            return false;
        }
        warning = no_second_stopped(std::string("cannot lock ") + Lock_file + ": " + std::strerror(cause));
        ::close(fd);
        return true;
    }
    // A lock file from before the rule gets its owner-only mode.
    if ((st.st_mode & 07777) != Lock_mode) ::fchmod(fd, Lock_mode);
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The process ID is only for people looking at the directory.
    }
    lock_fd = fd;
    return true;
}

void hand_lock_file_to(uid_t user, gid_t group) {
    if (lock_fd < 0) return;
    struct stat st;
    if (::fstat(lock_fd, &st) == 0 && st.st_uid != user && ::fchown(lock_fd, user, group) != 0) {
        // Then only root can start the next controller here.
    }
}

bool no_hard_links(const std::vector<std::string>& names, std::string& warning) {
    std::string linked;
    for (const std::string& name : names) {
        struct stat st;
        if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1)
            linked += (linked.empty() ? "" : ", ") + name;
    }
    if (linked.empty()) return true;
    warning = linked + ": more than one link (a hard link), so housectl does not write " +
              (linked.find(',') == std::string::npos ? "it" : "them") + " while this lasts";
    return false;
}

bool working_directory_writable(std::string& warning) {
    if (::access(".", W_OK | X_OK) == 0) return true;
    warning = "the working directory " + current_directory() + " cannot be written (" + std::strerror(errno) +
              "): house.log, the snapshots and the other files are not kept while this lasts";
    return false;
}

}  // namespace posix
