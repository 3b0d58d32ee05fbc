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
};

bool WorkingDirectory::append(const std::string& name, const std::string& bytes, bool durable) {
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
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
        [[maybe_unused]] int cut = ::ftruncate(fd, start);
    }
    if (ok && durable) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    // A file that was just created is only durable once its directory entry is.
    if (ok && durable && end == 0) sync_directory();
    return ok;
}

bool WorkingDirectory::replace(const std::string& name, const std::string& bytes) {
    // The temporary name starts with a dot and ends in .tmp, so that no
    // pattern the system uses for its own files ever matches it.
    std::string tmp = "." + name + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    bool ok = write_all(fd, bytes, Patience_ms);
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), name.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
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
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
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
