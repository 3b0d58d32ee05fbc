#pragma once
// The map of the status page (page 0): every region a writer puts text in,
// with where its text starts, how many cells it blanks and its colours, and
// the texts of the redraw's fixed part. Data only: every writer, the redraw
// and the subsystems alike, takes its places and colours from here.
#include <string_view>

#include "page/attribute.h"

// A region's text starts at (row, col), 1-based. `width` is the cells its
// writer blanks (0: the text is written over what stands there).
// `other_colour` is the colour of its other state: the mode on, fake input,
// the test byte, an active sensor, the house unsecured, the shutoff
// counting, an X-10 answer.
struct Region {
    int row = 0, col = 0;
    int width = 0;
    int colour = Colour::grey;
    int other_colour = Colour::grey;
};

// The same place with another number of cells blanked.
constexpr Region with_width(Region r, int width) {
    r.width = width;
    return r;
}

// Line `n` (0 the first) of a region of several rows, one below another.
constexpr Region line_of(Region r, int n) {
    r.row += n;
    return r;
}

// A text of the redraw that never changes.
struct Label {
    Region at;
    std::string_view text;
};

// An element of the redraw that reads `on` in the other colour while its
// mode is on and `off` in the colour while it is off; an empty `off` leaves
// the cells alone.
struct ModeText {
    Region at;
    std::string_view on, off;
};

namespace Regions {

// The redraw's values.
inline constexpr Region x10_status{.row = 1, .col = 1, .colour = Colour::light_red};
inline constexpr Region revision{.row = 1, .col = 73, .colour = Colour::green};
inline constexpr Region program_date{.row = 2, .col = 73, .colour = Colour::green};
// Rows 9 to 12: outside, second floor, first floor, basement.
inline constexpr Region temperatures{.row = 9, .col = 74, .width = 6};
inline constexpr Region random_adjust{.row = 19, .col = 5, .width = 25};
inline constexpr Region control_events{.row = 18, .col = 5};
// "Test", the count, "done" while auto test runs, written over what
// stands; more cells blanked while it does not.
inline constexpr Region tests_done{.row = 21, .col = 40, .colour = Colour::light_magenta};
inline constexpr Region tests_done_off = with_width(tests_done, 14);
// The time text and the blanks after it over the test seconds: 19 cells.
inline constexpr Region clock_time{.row = 24, .col = 2, .width = 19, .colour = Colour::light_red};
inline constexpr Region date{.row = 25, .col = 2, .colour = Colour::green};

// Written by the steps of every cycle.
inline constexpr Region house_status{.row = 3, .col = 40, .colour = Colour::cyan, .other_colour = Colour::yellow};
// Rows 5 to 12: sensor bits 0 to 7. A quiet sensor in the colour, an
// active one in the other colour (blinking, with its time, but the door's).
inline constexpr Region sensor_lines{
    .row = 5, .col = 40, .colour = Colour::light_green, .other_colour = Colour::light_red};
inline constexpr Region door_clearance{.row = 5, .col = 69, .colour = Colour::light_green};
inline constexpr Region window_sensors{
    .row = 13, .col = 40, .width = 25, .colour = Colour::grey, .other_colour = Colour::light_red};
inline constexpr Region bell_countdown{.row = 13, .col = 65, .width = 5};
inline constexpr Region sensor_status{.row = 14, .col = 40, .width = 34};
inline constexpr Region x10_received{.row = 15, .col = 5, .width = 20, .colour = Colour::light_red};
inline constexpr Region control_byte{.row = 16, .col = 5, .width = 33, .other_colour = Colour::yellow};
inline constexpr Region control_status{.row = 17, .col = 5, .width = 29, .other_colour = Colour::yellow};
inline constexpr Region alarmed_events{.row = 16, .col = 40, .width = 27};
inline constexpr Region all_clear{.row = 17, .col = 40};
inline constexpr Region alarm_level{.row = 18, .col = 40};
inline constexpr Region shutoff_delay{.row = 19, .col = 40, .other_colour = Colour::light_green};
// The cells blanked behind the seconds left.
inline constexpr Region shutoff_seconds{.row = 19, .col = 63, .width = 5};
// Rows 20 to 22: levels 1 to 3.
inline constexpr Region level_timers{.row = 20, .col = 5, .width = 27};
inline constexpr Region test_ticks{.row = 24, .col = 11, .colour = Colour::light_magenta};
inline constexpr Region house_secure{
    .row = 24, .col = 21, .colour = Colour::light_blue, .other_colour = Colour::light_blue + Colour::blink};

// Rows 5 to 12: the outputs in bit order (the living room, kitchen, back
// room and bed room lights, the aux alarm, the bell, horn 1, horn 2), each
// with its marks before it and its test line at this column: the test menu,
// F1 to F8 and then F9 and F10, "F1 = " and the key's help (the key table's).
inline constexpr Region output_lines{.row = 5, .col = 5, .colour = Colour::green};

// Written when something happens. The output marks stand on each
// output's own row: "*" at commanded_mark, "x" at mirrored_mark.
inline constexpr Region commanded_mark{.col = 3, .colour = Colour::yellow};
inline constexpr Region mirrored_mark{.col = 2, .width = 2, .colour = Colour::light_red};
inline constexpr Region fan_note{.row = 2, .col = 1, .width = 7, .colour = Colour::light_red};
inline constexpr Region control_events_count{.row = 18, .col = 26};
inline constexpr Region xor_bits{.row = 15, .col = 40, .width = 27};
inline constexpr Region alarmed_events_count{.row = 16, .col = 62, .width = 5};
// The spinner in the colour, an answer's "x" in the other colour.
inline constexpr Region x10_progress{
    .row = 1, .col = 1, .colour = Colour::light_green, .other_colour = Colour::light_red};
// The samples of auto test; the redraw blanks more cells while it is off.
inline constexpr Region test_samples{
    .row = 22, .col = 39, .width = 22, .colour = Colour::light_magenta, .other_colour = Colour::light_red};
inline constexpr Region test_samples_off = with_width(test_samples, 24);
inline constexpr Region program_ended{.row = 23, .col = 2, .colour = Colour::light_red};

// The redraw's texts.
inline constexpr Label Labels[] = {
    {{.row = 1, .col = 5, .colour = Colour::light_blue},
     "================= HOME CONTROL AND ALARM SYSTEM =================="},
    {{.row = 8, .col = 74}, "Hr Avg."},
};
inline constexpr Label Labels_after_menu[] = {
    {{.row = 23, .col = 29, .colour = Colour::cyan}, "Alt-H,J,K for help"},
    {{.row = 20, .col = 65, .colour = Colour::cyan}, "--Cursor Pad--"},
};
// The cursor pad's keys, up, left, right, down from row 21: each key's label
// (the key table's), its help beside it.
inline constexpr Region pad_keys{.row = 21, .col = 65, .colour = Colour::light_green};

inline constexpr ModeText temperature_source{{.row = 7, .col = 74}, "LM335", "Therm"};
inline constexpr ModeText x10_mark{{.row = 15, .col = 1, .other_colour = Colour::light_red}, "x10>", "    "};
inline constexpr ModeText test_menu_header{{.row = 3, .col = 5, .colour = Colour::cyan, .other_colour = Colour::yellow},
                                           "-- TEST MENU, FAKE OUTPUT --",
                                           "-------- TEST MENU ---------"};
// Blanked by the A/D debug switch when it goes off.
inline constexpr ModeText ad_debug_note{
    {.row = 2, .col = 33, .width = 9, .other_colour = Colour::yellow}, "A/D debug", ""};
inline constexpr ModeText alt_legend_head{
    {.row = 4, .col = 35, .colour = Colour::yellow, .other_colour = Colour::yellow}, "Alt", "   "};
// Black on black while off: there, but unseen.
inline constexpr ModeText printer_note{{.row = 25, .col = 28, .colour = Colour::black, .other_colour = Colour::green},
                                       "Logging to Printer ",
                                       "Logging to Printer "};
// The helps of the cursor pad's keys: up, left, right, down, each after a
// blank; in the other colour while its mode is on.
inline constexpr Region pad_helps[4] = {
    {.row = 21, .col = 66},
    {.row = 22, .col = 66, .other_colour = Colour::light_magenta},
    {.row = 23, .col = 66, .other_colour = Colour::yellow},
    {.row = 24, .col = 66, .other_colour = Colour::light_green},
};
// Rows 5 to 12 beside the sensor lines: the Alt key that flips each ("1 = "
// with the key's label), and blanks while simulate I/O is off.
inline constexpr Region alt_keys{.row = 5, .col = 36, .colour = Colour::yellow, .other_colour = Colour::yellow};
inline constexpr std::string_view alt_key_off = "    ";

}  // namespace Regions
