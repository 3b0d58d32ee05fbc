#pragma once
// Test modes: the A/D debug files that simulate I/O keeps open.
#include <string>

struct Controller;

// The A/D debug files, open while simulate I/O is on (ad_debug.cpp): the
// A/D card's raw readings and its calibrated temperatures.
constexpr const char* Ad_debug_log = "ciodas08.log";
constexpr const char* Ad_degrees_log = "ad_degs.log";
enum class AdDebugFile { Readings, Degrees };  // CIODAS08.LOG, AD_DEGS.LOG
// Simulate I/O's second half: "A/D debug" at row 2, the files opened (a new
// heading block in CIODAS08.LOG) or closed.
void toggle_ad_debug(Controller& c);
// One line, CR LF added, at the end of an open A/D debug file; nothing while
// they are closed. False when nothing was written.
bool write_ad_debug_line(Controller& c, AdDebugFile file, const std::string& line);
