#pragma once
// Controller core: start-up and the control loop.
#include <string>

#include "vocabulary/events.h"

struct Controller;

// Season names, in table column order.
extern const char* const Season_names[4];

// --- start-up (startup.cpp)
// Runs the whole program: start-up, then the control loop until F10.
// Returns the exit status: 0 after F10, 2 when COM1 could not be opened
// (with `error` set to the reason).
int start_up(Controller& c, std::string& error);
// Steps 6 to 14 of start-up: tables, constants, tunes, keys, first
// temperatures, screen, X-10 probe. Run at start and after a season change.
void season_entry(Controller& c);

// --- control loop (loop.cpp)
// How a control cycle ends: on to the next one, back to restart_point,
// back into start-up for a new season, or the end of the program.
enum class LoopExit { Continue, Restart, Season, Ended };
// `why` the loop starts again: the program's start, a new season, or a
// restart asked for (auto test toggled).
void restart_point(Controller& c, ResetCause why);
LoopExit control_cycle(Controller& c);  // one pass
// restart_point and then cycles, for ever; returns when the season changed
// (to re-enter start-up) or the program ended. `entry`: why it was entered.
LoopExit run_loop(Controller& c, ResetCause entry);
