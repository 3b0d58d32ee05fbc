#pragma once
// The health of the house's devices and files, as last seen.
#include <map>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"

struct DeviceHealth {
    std::string state;
    // When it came into that state.
    ClockReading since;
    // Whether it has ever been seen working.
    bool worked = false;
    // What the fault has cost so far ("29 lines lost"), told when it ends.
    long lost = 0;
    const char* lost_unit = "";  // "line", "key"
    const char* lost_verb = "";  // "lost", "dropped"
};

struct HealthState {
    // Device or file -> its state, ordered by name.
    std::map<std::string, DeviceHealth> devices;
    // Changed since the publisher was last told.
    bool changed = false;
    // The entries looked at every cycle, kept once they exist (a map's
    // entries never move).
    const DeviceHealth* speaker = nullptr;
    const DeviceHealth* working_directory = nullptr;
    const DeviceHealth* keyboard = nullptr;
    // The keyboard's count of dropped keys when the last cycle ended.
    long keys_dropped = 0;
    // The working directory's files as the controller reaches them once
    // watch_files has put them behind the health watch.
    std::unique_ptr<Files> watched_files;
};
