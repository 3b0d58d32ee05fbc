#pragma once
// The event log with its printer copy, and the screen snapshots.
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
