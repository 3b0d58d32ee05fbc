#pragma once
// The health of the house's devices and files: which works and which does
// not, and since when. A change is written once to the system log (the
// fault when it begins, at warning, or at error for files whose records it
// loses; its end at notice) and handed to the publisher as the health
// report; nothing of it reaches the status screen or HOUSE.LOG. Also the
// system log's alarm lines and the line of state the supervisor shows.
#include <string>

#include "platform/files.h"
#include "platform/system_log.h"

struct Controller;

// The states a device or file can be in.
namespace health {
extern const char* const Ok;
extern const char* const Missing;        // a device never found or never working since the start
extern const char* const Gone;           // a device that worked and has stopped
extern const char* const Not_answering;  // a device on the bus that does not answer
extern const char* const Absent;         // nothing on the bus where the card or port should be
// Looked for and never seen in this working directory: the house may have
// none (the X-10 interface). No fault.
extern const char* const Not_found;
extern const char* const Stuck;  // a card that answers but never finishes
extern const char* const Not_writable;
extern const char* const Full;
extern const char* const Flooded;  // the keyboard: more keys than its buffer holds
}  // namespace health

// What was just seen of `device`: health::Ok or a fault state. A fault is
// logged at `severity`.
void note_health(Controller& c, const std::string& device, const std::string& state,
                 LogSeverity severity = LogSeverity::warning);
// `n` more of what `device` carries lost while it is in a fault (`unit`
// "line", `verb` "lost"): counted until the fault ends, and told then
// ("house.log: ok again, 29 lines lost (full since ...)").
void note_lost(Controller& c, const std::string& device, long n, const char* unit, const char* verb);
// A device that just worked or failed: a failure is health::Missing while
// it has never worked, health::Gone once it had.
void note_device(Controller& c, const std::string& device, bool working);
// Every append and replacement from here on is watched: each file's state
// follows the outcome of its last write (the snapshots count as one file).
void watch_files(Controller& c);
// The end of a control cycle: the speaker, the working directory and the
// keyboard's dropped keys looked at, the publisher told of a change, the
// supervisor given the state, the system log told how urgent an end of the
// program would be now.
void health_step(Controller& c);
// Whether a device or file in `state` is in a fault: every state but ok
// and not found.
bool is_fault(const std::string& state);
int fault_count(const Controller& c);
// "armed, alarm level 0, 3 faults".
std::string house_status_line(const Controller& c);

// A line of the system log, when there is one, with its fields.
void system_log(Controller& c, LogSeverity severity, const std::string& text, const LogFields& fields = {});
// How the system log names a file's fault: "full", "not writable", ...
const char* fault_text(FileFault fault);
// An alarm stage's line, naming the sensor that started the alarm ("Bell
// activated. (started by upstairs_windows)"): at alert, or at notice while a
// test mode runs (a rehearsal is nobody's emergency).
void log_alarm_stage(Controller& c, const std::string& text);
