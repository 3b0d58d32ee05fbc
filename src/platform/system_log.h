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

// What a line is about, for a log that keeps fields beside the text (the
// journal, as MESSAGE_ID= and HOUSECTL_SENSOR=): the kind of line, as a
// message id of 32 hexadecimal digits, and the sensor it names (its stable
// name). Either may be null.
struct LogFields {
    const char* message_id = nullptr;
    const char* sensor = nullptr;
};

// The message ids of the lines a reader filters by.
inline constexpr char Alarm_stage_message_id[] = "10851eb9d49041e584b964c733cfb763";
inline constexpr char Fault_message_id[] = "0acb09ddd6394bd59c03b8a002663424";
inline constexpr char Fault_ended_message_id[] = "11567dc9203a425bb7a6fb428de86ee3";

class SystemLog {
public:
    virtual ~SystemLog() = default;
    // One line; never waits for a reader.
    virtual void write(LogSeverity severity, const std::string& text, const LogFields& fields) = 0;
    void write(LogSeverity severity, const std::string& text) { write(severity, text, LogFields{}); }

    // The severity of the line that records an end of the program should it
    // end now, from outside or by a fault: alert while an alarm is on,
    // notice otherwise. Kept where a signal handler can read it.
    void set_end_severity(LogSeverity severity) { end_severity_ = static_cast<int>(severity); }
    LogSeverity end_severity() const { return static_cast<LogSeverity>(end_severity_); }

private:
    volatile std::sig_atomic_t end_severity_ = static_cast<int>(LogSeverity::notice);
};
