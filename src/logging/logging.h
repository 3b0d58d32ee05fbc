#pragma once
// The event log with its printer copy, and the screen snapshots.
#include <cstddef>
#include <string>

struct Controller;

constexpr const char* House_log = "house.log";

// Event_text = `text`; the line goes to HOUSE.LOG, to the printer while the
// copy is on, and on to the event line of COM2.
void log_event(Controller& c, const std::string& text);
// Event_text = `text`, nothing logged: the name of an event that is logged
// only sometimes (a light switched while log lights is off).
void set_event_text(Controller& c, const std::string& text);
void toggle_printer(Controller& c);
void request_log_view(Controller& c);  // cursor up
void view_log(Controller& c);
void start_new_logs(Controller& c);

void save_snapshot(Controller& c);
void delete_snapshots(Controller& c);

// The folder of the working directory that keeps the snapshots of the
// newest alarms, one folder each, named by the moment of the alarm's first
// snapshot ("archive/2025-03-15_21-30-00").
constexpr const char* Archive_folder = "archive";
constexpr size_t Archive_most = 100;
// Before the lock deletes the snapshots: a copy of them in a new folder of
// the archive when they hold an alarm, the oldest folders removed beyond
// the newest Archive_most. A copy that cannot be made changes nothing else.
void archive_snapshots(Controller& c);
