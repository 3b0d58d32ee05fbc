#pragma once
// The simulated shell: every command line recorded, none run.
#include <string>

#include "platform/shell.h"
#include "platform/sim/recording.h"

namespace sim {

class RecordedShell : public Shell {
public:
    explicit RecordedShell(Sink sink) : sink_(std::move(sink)) {}
    int run(const std::string& command_line) override {
        sink_("SHELL " + command_line);
        return 0;
    }

private:
    Sink sink_;
};

}  // namespace sim
