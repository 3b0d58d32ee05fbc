#pragma once
// One controller per working directory, and a working directory it can
// write.
#include <string>

namespace posix {

// The lock file of the working directory.
inline constexpr char Lock_file[] = "housectl.lock";

// Takes the exclusive lock on the lock file and keeps it until the process
// ends (no program started later inherits it). False, with `error`, when
// another process holds it. True also when no lock can be had at all (the
// directory cannot be written and there is no lock file yet, or the file
// system has no locks); `warning` then says why, unless it is the
// directory itself, which working_directory_writable reports.
bool lock_working_directory(std::string& error, std::string& warning);

// False, with `warning` naming the directory and the cause, when the
// working directory cannot be written by this process.
bool working_directory_writable(std::string& warning);

}  // namespace posix
