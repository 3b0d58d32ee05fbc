#pragma once
#include <cstddef>
#include <string>

#include "platform/files.h"

namespace sim {

// The disk of the simulated house: the files of a real directory (the
// working directory, where tests and rehearsals read them), passed through
// until the disk is told to fail.
//   full:     appends, replacements, copies and new folders fail and
//             write nothing (a missing file is not created); deletes and
//             reads still work.
//   readonly: every write and every delete fails; reads still work.
enum class DiskState { ok, full, readonly };

class Disk : public FilesOver {
public:
    explicit Disk(Files& directory) : FilesOver(directory) {}
    void set_state(DiskState state) { state_ = state; }
    DiskState state() const { return state_; }

    bool append(const std::string& name, const std::string& bytes, bool durable) override;
    bool replace(const std::string& name, const std::string& bytes) override;
    bool remove(const std::string& name) override;
    int remove_matching(const std::string& prefix, const std::string& suffix) override;
    bool make_folder(const std::string& folder) override;
    bool copy_matching(const std::string& prefix, const std::string& suffix, size_t most, const std::string& folder,
                       int& copied) override;
    bool remove_folder(const std::string& folder) override;
    FileFault last_fault() const override;
    // The simulated disk's own state: a rehearsal asks no real directory
    // once a cycle.
    bool directory_writable() override { return state_ != DiskState::readonly; }

private:
    DiskState state_ = DiskState::ok;
};

}  // namespace sim
