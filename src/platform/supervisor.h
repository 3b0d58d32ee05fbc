#pragma once
// The service manager that watches the controller: told when start-up is
// done, fed by the controller's own waits so that a loop that hangs is
// noticed, and given one line of the house's state. Optional: without one
// nothing of the controller changes. An implementation decides how often it
// passes each on; the controller may call as often as it likes.
#include <string>

class Supervisor {
public:
    virtual ~Supervisor() = default;
    // Start-up is done: the control cycle runs.
    virtual void ready() = 0;
    // The controller is alive and waiting on its clock.
    virtual void alive() = 0;
    // The controller hands the terminal to a program that may run as long
    // as its user likes (the log view's lister): no sign of life comes until
    // the next alive().
    virtual void away() = 0;
    // One line of the house's state ("armed, alarm level 0, 3 faults").
    virtual void status(const std::string& line) = 0;
    // Start-up cannot go on yet and tries again shortly: `why` says what it
    // waits for. Said at every try, so that the start is given more time.
    virtual void waiting(const std::string& why) = 0;
};
