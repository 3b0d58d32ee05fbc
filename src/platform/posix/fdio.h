#pragma once
// Writing to devices that may stall (a serial line, a printer that is off):
// the controller waits a bounded time and then gives the bytes up.
#include <string>

namespace posix {

// Write all of `bytes` to a non-blocking descriptor, waiting for room at
// most `patience_ms` in all. False when not everything was written.
bool write_with_patience(int fd, const std::string& bytes, int patience_ms);

}  // namespace posix
