#pragma once
// The machine's system log (the journal under the service): one line when a
// fault of a device or file begins and one when it ends, and the alarm's
// stages. Optional: without one nothing of the controller changes. Written
// from the controller's thread and from the MQTT bridge's, so an
// implementation takes lines from both.
#include <csignal>
#include <string>

// The syslog levels the controller uses, most urgent first.
enum class LogSeverity { alert, error, warning, notice };

class SystemLog {
public:
    virtual ~SystemLog() = default;
    // One line; never waits for a reader.
    virtual void write(LogSeverity severity, const std::string& text) = 0;

    // The severity of the line that records an end of the program should it
    // end now, from outside or by a fault: alert while an alarm is on,
    // notice otherwise. Kept where a signal handler can read it.
    void set_end_severity(LogSeverity severity) { end_severity_ = static_cast<int>(severity); }
    LogSeverity end_severity() const { return static_cast<LogSeverity>(end_severity_); }

private:
    volatile std::sig_atomic_t end_severity_ = static_cast<int>(LogSeverity::notice);
};
