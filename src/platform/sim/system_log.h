#pragma once
#include <string>
#include <vector>

#include "platform/system_log.h"

namespace sim {

// The system log of the simulated house: every line kept, in order, for the
// tests to read (the transcript does not show them).
class RecordedSystemLog : public SystemLog {
public:
    struct Line {
        LogSeverity severity;
        std::string text;
    };
    void write(LogSeverity severity, const std::string& text) override { lines.push_back({severity, text}); }
    std::vector<Line> lines;
};

}  // namespace sim
