/*
 * Each changing call checks the disk's state first and reaches the directory underneath only when
 * that state lets it through; a refused call returns false, or a count of 0, with the directory
 * untouched.
 */
#include "platform/sim/disk.h"

namespace sim {

bool Disk::append(const std::string& name, const std::string& bytes, bool durable) {
    return state_ == DiskState::ok && inner_.append(name, bytes, durable);
}

bool Disk::replace(const std::string& name, const std::string& bytes) {
    return state_ == DiskState::ok && inner_.replace(name, bytes);
}

// The simulated state outranks the directory's own report: while the disk is full, even a failed
// delete, which did reach the directory, reads as full.
FileFault Disk::last_fault() const {
    switch (state_) {
        case DiskState::full: return FileFault::full;
        case DiskState::readonly: return FileFault::not_writable;
        default: return inner_.last_fault();
    }
}

bool Disk::remove(const std::string& name) { return state_ != DiskState::readonly && inner_.remove(name); }

int Disk::remove_matching(const std::string& prefix, const std::string& suffix) {
    return state_ == DiskState::readonly ? 0 : inner_.remove_matching(prefix, suffix);
}

bool Disk::make_folder(const std::string& folder) { return state_ == DiskState::ok && inner_.make_folder(folder); }

bool Disk::copy_matching(const std::string& prefix, const std::string& suffix, size_t most, const std::string& folder,
                         int& copied) {
    // Zeroed before the state check, since a refused copy never reaches the inner call.
    copied = 0;
    return state_ == DiskState::ok && inner_.copy_matching(prefix, suffix, most, folder, copied);
}

bool Disk::remove_folder(const std::string& folder) {
    return state_ != DiskState::readonly && inner_.remove_folder(folder);
}

}  // namespace sim
