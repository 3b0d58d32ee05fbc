#pragma once
// What the tests that start the housectl program share: its environment on
// the simulated house, the title its screen shows once it runs, the keys
// that reset and end it, and the user a test run as root starts it as.
#include <unistd.h>

#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/workdir.h"

inline const std::vector<std::string> Simulated = {"HOUSECTL_HARDWARE=sim"};
inline constexpr char Title[] = "HOME CONTROL AND ALARM SYSTEM";
inline constexpr char F9[] = "\x1b[20~";  // a system reset: a log line, a line on each serial port
inline constexpr char F10[] = "\x1b[21~";  // the end of the program

// A test run as root runs housectl as the user it would become, in a
// directory of that user's: the program as it runs once started.
inline spawn::Start as_its_user() {
    spawn::Start how;
    if (geteuid() == 0) how.as_user = controller_user();
    return how;
}
