#pragma once
// Command interpreter: runs a command line with the terminal handed over,
// and returns when it ends.
#include <string>

class Shell {
public:
    virtual ~Shell() = default;
    // Exit status of the command, or -1 when it could not be started.
    virtual int run(const std::string& command_line) = 0;
};
