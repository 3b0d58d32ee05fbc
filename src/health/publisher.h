#pragma once
// A listener outside the house, told what it does: every line HOUSE.LOG
// gets, the state after each control cycle and each group of temperature
// readings, and that the controller is alive. Optional: housectl wires one
// in when it is configured, and without one nothing of the controller
// changes. A publisher only takes note; it never waits and never changes
// the house.
#include <string>

#include "vocabulary/events.h"

struct Controller;

class Publisher {
public:
    virtual ~Publisher() = default;
    // A line just written to HOUSE.LOG: its time and date, and the event
    // (its text, kind, sensors, stage and the test modes it came in).
    virtual void event_logged(const std::string& time, const std::string& date, const Event& event) = 0;
    // The end of a control cycle: the state as it now stands (the alarm's
    // as the record looked at it last: c.log.Record.house for the house,
    // c.log.Record.now for a rehearsal under simulate I/O).
    virtual void cycle_ended(const Controller& c) = 0;
    // A group of temperature readings has just been taken.
    virtual void temperatures_read(const Controller& c) = 0;
    // A device or file has changed its health (c.health).
    virtual void health_changed(const Controller& c) { (void)c; }
    // The controller is alive and waiting on its clock (the same sign of
    // life the supervisor gets: a loop that hangs stops them).
    virtual void alive() {}
};

// The temperature step's call after each group of readings.
void publish_temperatures(Controller& c);
