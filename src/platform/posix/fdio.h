#pragma once
// Writing whole: every byte written to a file, the terminal or a device
// goes out through one loop. A device that may stall (a serial line, a
// printer that is off) is waited for a bounded time and then given up.
#include <string>

namespace posix {

// Write all of `bytes` to `fd`, going on after interrupted and partial
// writes; a non-blocking descriptor that has no room is waited for, at most
// `patience_ms` in all. False when not everything was written.
bool write_all(int fd, const std::string& bytes, int patience_ms);

// Opens the device at `path` with `flags`, never through a symbolic link
// anywhere on the way, and keeps it only when it is a character device
// (with `regular_files`, a regular file too). -1 when not, with `why`
// saying what is there instead ("a symbolic link (to /dev/ttyUSB0): name
// the device itself") or the system's reason.
int open_device(const std::string& path, int flags, bool regular_files, std::string& why);

}  // namespace posix
