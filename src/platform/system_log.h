#pragma once
// The machine's system log (the journal under the service): one line when a
// fault of a device or file begins and one when it ends, and the alarm's
// stages. Optional: without one nothing of the controller changes. Written
// from the controller's thread and from the MQTT bridge's, so an
// implementation takes lines from both.
#include <string>

// The syslog levels the controller uses, most urgent first.
enum class LogSeverity { alert, error, warning, notice };

class SystemLog {
public:
    virtual ~SystemLog() = default;
    // One line; never waits for a reader.
    virtual void write(LogSeverity severity, const std::string& text) = 0;
};
