#pragma once
// The controller: one state struct per subsystem, and the platform.
#include "alarm/alarm_state.h"
#include "board/board_state.h"
#include "console/key_state.h"
#include "console/screen_state.h"
#include "core/core_state.h"
#include "health/health_state.h"
#include "logging/logging_state.h"
#include "platform/platform.h"
#include "schedule/schedule_state.h"
#include "temperature/temperature_state.h"
#include "testmodes/testmodes_state.h"
#include "x10/x10_state.h"

class Publisher;

struct Controller {
    Platform io;
    Screen screen;
    KeyState keys;
    CoreState core;
    BoardState board;
    AlarmState alarm;
    ScheduleState schedule;
    LogState log;
    TemperatureState temp;
    X10State x10;
    TestModeState test;
    HealthState health;
    // Told of logged events, state and temperatures; none unless wired in.
    Publisher* publisher = nullptr;

    explicit Controller(const Platform& platform) : io(platform) {}
};
