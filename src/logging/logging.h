#pragma once
// The event log with its printer copy, and the screen snapshots.
#include <cstddef>
#include <string>

#include "vocabulary/events.h"

struct Controller;

constexpr const char* House_log = "house.log";

// Event_text = the event's text; the line goes to HOUSE.LOG, to the printer
// while the copy is on, and on to the event line of COM2; the publisher is
// handed the event, and the alarm's record takes its stages, bell cycles
// and resets.
void log_event(Controller& c, Event event);
// Event_text = `text`, nothing logged: the name of an event that is logged
// only sometimes (a light switched while log lights is off).
void set_event_text(Controller& c, const std::string& text);
void toggle_printer(Controller& c);
void request_log_view(Controller& c);  // cursor up
void view_log(Controller& c);
void start_new_logs(Controller& c);

// The test modes now: what is logged is a rehearsal while one is on.
TestModes test_modes(const Controller& c);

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

// The alarm's record (alarm_record.cpp): one line per change of the alarm's
// state in Alarm_record_file, beside HOUSE.LOG. The alarm's state is looked
// at after the alarm step, after every key command and at the restart
// point, and a line is written when what the record keeps has changed;
// stages and bell cycles are written as they are logged, a reset once the
// step or command that reset the house is done, with its cause.
void observe_alarm(Controller& c);
// The end of a control cycle: the sensors of an alarm that is over
// forgotten; c.log.Record.now and .house are then what the hub is told.
void alarm_record_step(Controller& c);
// Alt-0: the record starts anew with the logs.
void restart_alarm_record(Controller& c);
// log_event's part: a stage or bell cycle written, a reset's cause noted.
void record_event(Controller& c, const Event& event);
