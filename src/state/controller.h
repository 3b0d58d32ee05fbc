#pragma once
// The controller: one state struct per subsystem, and the platform.
#include "platform/platform.h"
#include "state/alarm_state.h"
#include "state/board_state.h"
#include "state/core_state.h"
#include "state/health_state.h"
#include "state/key_state.h"
#include "state/logging_state.h"
#include "state/schedule_state.h"
#include "state/screen_state.h"
#include "state/temperature_state.h"
#include "state/testmodes_state.h"
#include "state/x10_state.h"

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
