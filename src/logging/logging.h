#pragma once
// The event log with its printer copy, and the screen snapshots.
#include <cstdint>
#include <string>

struct Controller;

struct LogState {
    std::string Event_text;
    int16_t Printer_flag = 0;
    int16_t View_log_flag = 0;
};

void log_event(Controller& c);
void toggle_printer(Controller& c);
void request_log_view(Controller& c);  // cursor up
void view_log(Controller& c);
void start_new_logs(Controller& c);

void save_snapshot(Controller& c);
// The snapshot file name for a number: menu0.log, menu12.log.
std::string snapshot_name(int n);
void delete_snapshots(Controller& c);
