// The working directory through the system calls: appends that are taken
// back when they do not get out whole, replacements renamed into place.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "platform/posix/fdio.h"
#include "platform/posix/posix.h"

namespace posix {
namespace {

// A file's writes block until done or failed; interruptions are gone
// through for this long.
constexpr int Patience_ms = 1000;

bool matches(const std::string& name, const std::string& prefix, const std::string& suffix) {
    if (name.size() < prefix.size() + suffix.size()) return false;
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    for (size_t i = 0; i < prefix.size(); ++i)
        if (!same(name[i], prefix[i])) return false;
    size_t off = name.size() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i)
        if (!same(name[off + i], suffix[i])) return false;
    return true;
}

bool is_regular(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Opens the file a symbolic link names, when the link may be followed: it
// belongs to the user the controller runs as, or to root (whoever made it
// could write the file anyway), the kernel's own rule for links in shared
// directories. The link is read from the very entry that was checked, its
// target must not be a link again, and nothing is created through it: a
// dangling link opens nothing.
int open_through_link(const std::string& name, int flags) {
    int link = ::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) return -1;
    struct stat st;
    char target[4096];
    ssize_t n = -1;
    if (::fstat(link, &st) == 0 && S_ISLNK(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0))
        n = ::readlinkat(link, "", target, sizeof target - 1);
    ::close(link);
    if (n <= 0) return -1;
    target[n] = 0;
    return ::open(target, flags | O_NOFOLLOW);
}

FileFault fault_of(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS: return FileFault::not_writable;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return FileFault::full;
        default: return FileFault::failed;
    }
}

// Whether the file is written here: a regular file, with this one name. A
// hard link would carry the write to a file that is not the directory's own.
bool is_own_file(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (st.st_nlink > 1) errno = EMLINK;
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// Opens `name` for appending, creating it when missing; `created` says
// whether it was. Only a regular file with one link is ever opened: a FIFO
// or a device in its place fails at once instead of stalling the write. On
// failure `fault` says why.
int open_for_append(const std::string& name, bool& created, FileFault& fault) {
    const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    created = false;
    int fd = ::open(name.c_str(), flags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.c_str(), flags | O_CREAT | O_EXCL, 0644);  // O_EXCL: never through a link
        created = fd >= 0;
        if (fd < 0) fault = fault_of(errno);
    } else if (fd < 0 && errno == ELOOP) {
        fd = open_through_link(name, flags);
        if (fd < 0) fault = FileFault::link;
    } else if (fd < 0) {
        fault = fault_of(errno);
    }
    if (fd >= 0 && !is_own_file(fd)) {
        int cause = errno;
        ::close(fd);
        fault = cause == EMLINK ? FileFault::hard_link : FileFault::not_regular;
        errno = cause;
        return -1;
    }
    return fd;
}

void sync_directory() {
    int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

// A name of a folder's own entry: not empty, not "." or "..".
bool entry_name(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// The folder at `path` ("" for the working directory), opened name by name
// without following a link. -1 (errno saying why) when it is not a folder.
int open_folder(const std::string& path) {
    int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t at = 0; fd >= 0 && at < path.size();) {
        size_t end = std::min(path.find('/', at), path.size());
        std::string name = path.substr(at, end - at);
        int next = entry_name(name) ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        int cause = entry_name(name) ? errno : EINVAL;
        ::close(fd);
        fd = next;
        errno = cause;
        at = end + 1;
    }
    return fd;
}

// `path` as the folder above its last name, and that name.
std::pair<std::string, std::string> split_path(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// The names of the working directory's entries that match prefix*suffix.
std::vector<std::string> matching_names(const std::string& prefix, const std::string& suffix) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(".")) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name.find('/') == std::string::npos && matches(name, prefix, suffix)) names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

// A regular file of the working directory with one name, of at most `most`
// bytes, read whole with its status; false for anything else.
bool read_own_file(const std::string& name, size_t most, std::string& bytes, struct stat& st) {
    int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && static_cast<uintmax_t>(st.st_size) <= most;
    bytes.clear();
    char buf[8192];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buf, static_cast<size_t>(n));
        ok = bytes.size() <= most;
    }
    ::close(fd);
    return ok;
}

class WorkingDirectory : public Files {
public:
    bool append(const std::string& name, const std::string& bytes, bool durable) override;
    bool replace(const std::string& name, const std::string& bytes) override;
    bool remove(const std::string& name) override { return ::unlink(name.c_str()) == 0; }
    int remove_matching(const std::string& prefix, const std::string& suffix) override;
    bool read(const std::string& name, std::string& bytes) override { return read_start(name, bytes, SIZE_MAX); }
    bool read_start(const std::string& name, std::string& bytes, size_t limit) override;
    FileFault last_fault() const override { return fault_; }
    bool directory_writable() override { return ::access(".", W_OK | X_OK) == 0; }
    bool make_folder(const std::string& folder) override;
    bool copy_matching(const std::string& prefix, const std::string& suffix, size_t most, const std::string& folder,
                       int& copied) override;
    std::vector<std::string> folders_in(const std::string& folder) override;
    bool remove_folder(const std::string& folder) override;

private:
    // A copy of `bytes` as `name` in the folder `dir`, with the times of
    // `st`, on the disk; false, with fault_, when it could not be made
    // whole (and then nothing of it is left).
    bool copy_into(int dir, const std::string& name, const std::string& bytes, const struct stat& st);

    FileFault fault_ = FileFault::none;
};

bool WorkingDirectory::append(const std::string& name, const std::string& bytes, bool durable) {
    bool created = false;
    int fd = open_for_append(name, created, fault_);
    if (fd < 0) return false;
    off_t end = ::lseek(fd, 0, SEEK_END);
    off_t start = end;
    if (end > 0) {
        char last = 0;
        // The new bytes go over a closing end-of-file byte.
        if (::pread(fd, &last, 1, end - 1) == 1 && last == 26) start = end - 1;
    }
    bool ok = start >= 0 && ::lseek(fd, start, SEEK_SET) == start;
    // Bytes that did not all get out are taken back, so the file never
    // holds half a record.
    if (ok && !write_all(fd, bytes, Patience_ms)) {
        ok = false;
        fault_ = fault_of(errno);
        [[maybe_unused]] int cut = ::ftruncate(fd, start);
    }
    if (ok && durable && ::fsync(fd) != 0) {
        ok = false;
        fault_ = fault_of(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        fault_ = fault_of(errno);
    }
    // A file that was just created is only durable once its directory entry is.
    if (ok && durable && created) sync_directory();
    return ok;
}

bool WorkingDirectory::replace(const std::string& name, const std::string& bytes) {
    // The temporary name starts with a dot and ends in .tmp, so that no
    // pattern the system uses for its own files ever matches it. It is
    // always a new file, created exclusively, so no write ever lands in a
    // file that already existed: whatever has that name (a stale one, a
    // link, a FIFO) is removed and the creation tried once more.
    std::string tmp = "." + name + ".tmp";
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(tmp.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST && ::unlink(tmp.c_str()) == 0) fd = ::open(tmp.c_str(), flags, 0644);
    if (fd < 0) {
        fault_ = fault_of(errno);
        return false;
    }
    bool ok = write_all(fd, bytes, Patience_ms);
    // The data reaches the disk before the name moves to it: after a power
    // cut the name holds the old file or the new one, never a short one.
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), name.c_str()) == 0;
    if (!ok) {
        fault_ = fault_of(errno);
        ::unlink(tmp.c_str());
    }
    return ok;
}

int WorkingDirectory::remove_matching(const std::string& prefix, const std::string& suffix) {
    // Names are gathered first: the directory is not changed while it is read.
    std::vector<std::string> names = matching_names(prefix, suffix);
    int removed = 0;
    for (const std::string& name : names) {
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(name.c_str()) == 0) ++removed;
    }
    return removed;
}

bool WorkingDirectory::read_start(const std::string& name, std::string& bytes, size_t limit) {
    // Only a regular file: opening a FIFO to read would wait for a writer.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    if (!is_regular(fd)) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    char buf[8192];
    while (bytes.size() < limit) {
        ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - bytes.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WorkingDirectory::make_folder(const std::string& folder) {
    auto [parent, name] = split_path(folder);
    int dir = entry_name(name) ? open_folder(parent) : -1;
    if (dir < 0) {
        fault_ = fault_of(errno);
        return false;
    }
    bool ok = ::mkdirat(dir, name.c_str(), 0755) == 0;
    if (ok) {
        ::fsync(dir);  // the new folder's entry on the disk before anything goes in it
    } else if (errno == EEXIST) {
        struct stat st;
        ok = ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        if (!ok) fault_ = FileFault::not_regular;
    } else {
        fault_ = fault_of(errno);
    }
    ::close(dir);
    return ok;
}

bool WorkingDirectory::copy_into(int dir, const std::string& name, const std::string& bytes, const struct stat& st) {
    // Always a new file: whatever had the name is removed first.
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(dir, name.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST && ::unlinkat(dir, name.c_str(), 0) == 0)
        fd = ::openat(dir, name.c_str(), flags, 0644);
    if (fd < 0) {
        fault_ = fault_of(errno);
        return false;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    bool ok = write_all(fd, bytes, Patience_ms) && ::futimens(fd, times) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        fault_ = fault_of(errno);
        ::unlinkat(dir, name.c_str(), 0);
    }
    return ok;
}

bool WorkingDirectory::copy_matching(const std::string& prefix, const std::string& suffix, size_t most,
                                     const std::string& folder, int& copied) {
    copied = 0;
    int dir = open_folder(folder);
    if (dir < 0) {
        fault_ = fault_of(errno);
        return false;
    }
    bool ok = true;
    for (const std::string& name : matching_names(prefix, suffix)) {
        std::string bytes;
        struct stat st;
        if (!read_own_file(name, most, bytes, st)) continue;
        if (!(ok = copy_into(dir, name, bytes, st))) break;
        ++copied;
    }
    ::fsync(dir);
    ::close(dir);
    return ok;
}

std::vector<std::string> WorkingDirectory::folders_in(const std::string& folder) {
    std::vector<std::string> names;
    int dir = open_folder(folder);
    DIR* listing = dir < 0 ? nullptr : ::fdopendir(dir);
    if (!listing) {
        if (dir >= 0) ::close(dir);
        return names;
    }
    while (dirent* entry = ::readdir(listing)) {
        struct stat st;
        if (entry_name(entry->d_name) && ::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            names.push_back(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

bool WorkingDirectory::remove_folder(const std::string& folder) {
    auto [parent, name] = split_path(folder);
    int above = entry_name(name) ? open_folder(parent) : -1;
    if (above < 0) return false;
    // Its entries go first, each as itself: a link is removed, never
    // followed; a folder inside keeps it.
    int dir = ::openat(above, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (DIR* listing = dir < 0 ? nullptr : ::fdopendir(dir)) {
        std::vector<std::string> entries;
        while (dirent* entry = ::readdir(listing))
            if (entry_name(entry->d_name)) entries.push_back(entry->d_name);
        for (const std::string& entry : entries) ::unlinkat(dir, entry.c_str(), 0);
        ::closedir(listing);
    } else if (dir >= 0) {
        ::close(dir);
    }
    bool gone = ::unlinkat(above, name.c_str(), AT_REMOVEDIR) == 0;
    ::close(above);
    return gone;
}

}  // namespace

std::unique_ptr<Files> make_files() { return std::make_unique<WorkingDirectory>(); }

}  // namespace posix
