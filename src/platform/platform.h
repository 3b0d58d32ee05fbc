#pragma once
// Everything the controller reaches outside itself.
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/ports.h"
#include "platform/printer.h"
#include "platform/remote_clear.h"
#include "platform/serial.h"
#include "platform/shell.h"
#include "platform/speaker.h"
#include "platform/supervisor.h"
#include "platform/system_log.h"

// Thrown out of a platform wait when the program has been told to end from
// outside (SIGTERM, SIGHUP); the program's main catches it and ends cleanly.
struct Shutdown {};

struct Platform {
    Console* console = nullptr;
    Keyboard* keyboard = nullptr;
    Files* files = nullptr;
    Clock* clock = nullptr;
    Speaker* speaker = nullptr;
    Ports* ports = nullptr;
    Joystick* joystick = nullptr;
    SerialPorts* serial = nullptr;
    Printer* printer = nullptr;
    Shell* shell = nullptr;
    SystemLog* system_log = nullptr;
    Supervisor* supervisor = nullptr;
    // The remote clear, when the owner has turned it on; none otherwise.
    RemoteClear* remote_clear = nullptr;
};
