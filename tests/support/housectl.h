#pragma once
// What the tests that start the housectl program share: its environment on
// the simulated house, the title its screen shows once it runs, the keys
// that reset and end it, and the lister it runs for the log view.
#include <string>
#include <vector>

#include "support/staging.h"

// The simulated house; started as root, housectl becomes controller_user().
inline const std::vector<std::string> Simulated = {"HOUSECTL_HARDWARE=sim",
                                                   std::string("HOUSECTL_USER=") + Controller_user_name};
inline constexpr char Title[] = "HOME CONTROL AND ALARM SYSTEM";
inline constexpr char F9[] = "\x1b[20~";   // a system reset: a log line, a line on each serial port
inline constexpr char F10[] = "\x1b[21~";  // the end of the program

// The lister of the build, beside which housectl looks for it: staged
// together with housectl, it is found beside the staged copy.
inline const std::string Lister = HOUSE_BUILD_DIR "/list";
// The file beside housectl without which it ignores the settings for tests
// (HOUSECTL_SYSLOG_SOCKET): staged with it by a test that makes them.
inline const std::string Test_settings = HOUSE_BUILD_DIR "/test-settings";
