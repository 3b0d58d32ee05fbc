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
    case EROFS:
        return FileFault::not_writable;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FileFault::full;
    default:
        return FileFault::failed;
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

private:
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
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(".")) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name.find('/') == std::string::npos && matches(name, prefix, suffix)) names.push_back(name);
        }
        ::closedir(dir);
    }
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

}  // namespace

std::unique_ptr<Files> make_files() { return std::make_unique<WorkingDirectory>(); }

}  // namespace posix
