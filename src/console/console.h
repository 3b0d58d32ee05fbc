#pragma once
// Operator console: the status screen redraw and the trapped keys.
#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/keyboard.h"

struct Controller;

constexpr int Trapped_key_count = 29;

struct KeyDefinition {
    uint8_t shift = 0, scan = 0, mask = 0;
};

struct KeyState {
    bool installed = false;
    // Keys 15..29 as defined by install_keys (index = key number).
    std::array<KeyDefinition, Trapped_key_count + 1> definitions{};
    std::array<bool, Trapped_key_count + 1> enabled{};
    std::array<bool, Trapped_key_count + 1> pending{};
    // Some key is pending: the loop's boundaries look at this one flag.
    bool any_pending = false;
    // Keys that matched no trapped key: the ordinary keyboard buffer.
    std::deque<KeyPress> buffer;
    // The last key an ordinary read took from the buffer.
    std::string Last_key;
    bool serving = false;
    // Set by exit_program; the loop unwinds and the program ends.
    bool program_ended = false;
};

void redraw_status_screen(Controller& c);

void install_keys(Controller& c);
// The trapped key number a press matches, 0 for none.
int match_key(const Controller& c, const KeyPress& key);
// Examine every key press made since the last look: trapped ones become
// pending, the others go into the ordinary buffer.
void take_key_presses(Controller& c);
// A statement boundary of the control loop: serve every pending key in
// ascending order. Returns false once the program has ended.
bool serve_keys(Controller& c);
// Ordinary key read without waiting, into Last_key: false when the buffer
// is empty.
bool read_ordinary_key(Controller& c, KeyPress& key);
void exit_program(Controller& c);

// Help pages 1..3 (Alt-H, Alt-J, Alt-K) on text pages 2..4, each held on
// view until an ordinary key is pressed (help_pages.cpp).
void show_help_page(Controller& c, int n);
// Wait for an ordinary key, then text page 0 is written and on view again.
void wait_key_return(Controller& c);
