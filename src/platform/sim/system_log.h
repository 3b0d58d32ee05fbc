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
        std::string message_id;  // the fields, "" for none
        std::string sensor;
    };
    using SystemLog::write;
    void write(LogSeverity severity, const std::string& text, const LogFields& fields) override {
        if (keep)
            lines.push_back(
                {severity, text, fields.message_id ? fields.message_id : "", fields.sensor ? fields.sensor : ""});
    }
    std::vector<Line> lines;
    // False: no line is kept (a long rehearsal that nobody reads stays as
    // small as a short one).
    bool keep = true;
};

}  // namespace sim
