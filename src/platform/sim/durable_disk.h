#pragma once
// What a power cut leaves on the disk of the simulated house. The files
// live in a real directory (what the running system sees, its page cache);
// beside it the disk keeps, for every file whose latest changes are not yet
// on the platter, what the platter holds. The rules follow what the posix
// file layer does:
//   - a durable append (written, then fsync) is on the platter when it
//     returns, with everything written to that file before it; when it
//     created the file, the directory is synced too, which makes every
//     earlier create, rename and delete durable;
//   - a plain append is not: a cut keeps any prefix of what was appended
//     since the file was last durable (none at all of a file it created);
//   - a replacement (temporary file written and synced, then renamed over
//     the name) is durable in its data but not in its rename: a cut leaves
//     the old file or the new one, each whole;
//   - a delete is a directory change like a rename: a cut may bring the
//     file back as it was on the platter;
//   - the kernel writes everything back within Writeback_seconds of the
//     last change, so a cut loses nothing older than that;
//   - a new folder and the copies made into it are synced as they are
//     made, and are on the platter when the call returns; a folder's
//     removal is taken as done at once.
// Which of the possible outcomes a cut leaves is drawn from the seed, so a
// rehearsal gives the same bytes every time.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/files.h"

namespace sim {

class VirtualClock;

// splitmix64: the same numbers from the same seed on every machine.
class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed = 1) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n, both included.
    uint64_t upto(uint64_t n) { return n == UINT64_MAX ? next() : next() % (n + 1); }

private:
    uint64_t state_;
};

class DurableDisk : public FilesOver {
public:
    static constexpr double Writeback_seconds = 30;

    DurableDisk(Files& directory, const VirtualClock& clock) : FilesOver(directory), clock_(clock) {}
    void seed(uint64_t seed) { random_ = SeededRandom(seed); }

    bool append(const std::string& name, const std::string& bytes, bool durable) override;
    bool replace(const std::string& name, const std::string& bytes) override;
    bool remove(const std::string& name) override;
    int remove_matching(const std::string& prefix, const std::string& suffix) override;

    // The power goes: every file is left as the platter holds it.
    void cut();
    // Files whose latest changes a cut could still lose.
    size_t at_risk();

private:
    // A file whose latest changes are not all on the platter.
    struct Pending {
        // Changed since only by plain appends: the platter holds the first
        // `kept` bytes of the file, and the end-of-file byte that the first
        // append wrote over, if any. Long logs are not copied.
        bool appended = false;
        size_t kept = 0;
        bool end_byte = false;
        // What the platter holds (none: no such file); for an appended file,
        // only whether it has the file.
        std::optional<std::string> platter;
        double changed = 0;  // the clock's elapsed time at the last change
    };
    void write_back();
    // Notes what the platter holds of `name` before a change; false when
    // it was already noted.
    bool note(const std::string& name, bool appended);
    // The bytes on the platter of an appended file.
    std::string appended_platter(const std::string& name, const Pending& p);
    void sync_directory();

    const VirtualClock& clock_;
    SeededRandom random_;
    std::map<std::string, Pending> pending_;
};

}  // namespace sim
