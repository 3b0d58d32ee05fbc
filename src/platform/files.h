#pragma once
// Files of the working directory. Every file the controller writes goes
// through these, each opened, written and closed within one call.
#include <string>

namespace files {

// Append `bytes` to `name`, creating it when missing. A file that ends with
// the end-of-file byte 26 is written over that byte. Bytes that cannot all be
// written are taken back, so the file never ends in a partial record. With
// `durable` the data is forced to the disk before the call returns. False
// when anything failed.
bool append(const std::string& name, const std::string& bytes, bool durable = false);

// Replace `name` with `bytes` whole: written to a temporary name first and
// renamed into place, so a reader sees the old file or the new one.
bool replace(const std::string& name, const std::string& bytes);

// Delete one file; false when it could not be deleted (or did not exist).
bool remove(const std::string& name);

// Delete the regular files of the working directory whose names match
// prefix*suffix, compared without regard to case; links are left alone.
// Returns how many were deleted.
int remove_matching(const std::string& prefix, const std::string& suffix);

// Whole contents of a file; false when it cannot be read.
bool read(const std::string& name, std::string& bytes);

}  // namespace files
