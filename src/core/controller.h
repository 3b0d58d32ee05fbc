#pragma once
// The controller: one state struct per subsystem, and the platform.
#include "alarm/alarm.h"
#include "board/board.h"
#include "console/console.h"
#include "console/screen.h"
#include "core/core.h"
#include "core/publisher.h"
#include "health/health.h"
#include "logging/logging.h"
#include "platform/platform.h"
#include "schedule/schedule.h"
#include "temperature/temperature.h"
#include "testmodes/testmodes.h"
#include "x10/x10.h"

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
