#pragma once
// One controller per working directory, and a working directory it can
// write.
#include <string>
#include <sys/types.h>
#include <vector>

namespace posix {

// The lock file of the working directory.
inline constexpr char Lock_file[] = "housectl.lock";

// The working directory is the controller's own, as sshd asks of the files
// it trusts: it belongs to root or to `runs_as`, the user the controller
// runs as, and no other user can write it (its group only when that is the
// owner's private group). False, with a refusal naming the remedy, when
// not: another user could put a link or a lock file in housectl's place.
bool check_working_directory(uid_t runs_as, std::string& error);

// Takes the write lock on the lock file (created 0600) and keeps it until
// the process ends (no program started later inherits it). False, with
// `error`, when another process holds it, when the working directory was
// deleted (it can never be written again), or when the lock file is a link,
// not a regular file, has a second name, or belongs to another user than
// root or `runs_as`. True also when no lock can be had at all (the
// directory cannot be written and there is no lock file yet, root's lock
// file that this user cannot open, or a file system without locks);
// `warning` then says why, unless it is the directory itself, which
// working_directory_writable reports.
bool lock_working_directory(uid_t runs_as, std::string& error, std::string& warning);

// Started as root: the lock file goes to the user the controller becomes,
// so that a controller started later as that user can lock it.
void hand_lock_file_to(uid_t user, gid_t group);

// False, with `warning` naming them, when some of the files `names` have
// more than one link (a hard link to a file elsewhere): they are not
// written, and the controller goes on without them.
bool no_hard_links(const std::vector<std::string>& names, std::string& warning);

// False, with `warning` naming the directory and the cause, when the
// working directory cannot be written by this process.
bool working_directory_writable(std::string& warning);

}  // namespace posix
