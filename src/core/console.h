#pragma once
// Operator console: the status screen redraw, the trapped keys' commands
// and the help pages.

#include "state/key_state.h"

struct Controller;

void redraw_status_screen(Controller& c);

// One trapped key: how it is recognised, what it is called, how the status
// screen labels it, what it does and the command that does it.
struct TrappedKey {
    KeyMatch recognised;
    const char* name;   // "F1", "cursor up", "Alt-1"
    const char* label;  // on the status screen: "F1", "^", "1"; none where it has none
    const char* help;   // what it does, in the status screen's words where it shows them
    void (*command)(Controller&);
};
// Keys 1..29 in number order (index 0 unused).
extern const TrappedKey Key_table[Trapped_key_count + 1];

// The trapped keys 15..29 defined and every key enabled (keys.cpp).
void install_keys(Controller& c);
// A statement boundary of the control loop: serve every pending key in
// ascending order. Returns false once the program has ended.
bool serve_keys(Controller& c);
void exit_program(Controller& c);

// Help pages 1..3 (Alt-H, Alt-J, Alt-K) on text pages 2..4, each held on
// view until an ordinary key is pressed (help_pages.cpp).
void show_help_page(Controller& c, int n);
// Wait for an ordinary key, then text page 0 is written and on view again.
void wait_key_return(Controller& c);

// The cursor-pad toggles (toggles.cpp).
void toggle_auto_test(Controller& c);   // cursor left
void toggle_simulate(Controller& c);    // cursor right
void toggle_log_lights(Controller& c);  // cursor down

// The output tests F1..F8 (output_test.cpp).
void output_test(Controller& c, int fkey);  // fkey 1..8
