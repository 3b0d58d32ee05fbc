#pragma once
// The trapped keys as installed, the presses pending and the ordinary key
// buffer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/keyboard.h"

constexpr int Trapped_key_count = 29;
// F9, the clear: the one key the remote clear presses from outside.
constexpr int Clear_key = 9;
// The ordinary key buffer holds as many keys as the PC's; a key that finds
// it full is dropped and counted.
constexpr size_t Key_buffer_size = 15;

// A key the program defines: Alt held, by the shift state, the scan code
// and the mask of shift-state bits ignored.
struct KeyDefinition {
    uint8_t shift = 0, scan = 0, mask = 0;
};

// How a trapped key is recognised: a fixed key of the keyboard by its kind
// (a function key by its number too) whatever the Shift, Ctrl and Alt
// state; a defined key (kind Char) by its definition.
struct KeyMatch {
    KeyKind kind = KeyKind::Char;
    int code = 0;  // a function key's number
    KeyDefinition definition;
};

struct KeyState {
    bool installed = false;
    // Keys 1..29 as install_keys installed them (index = key number).
    std::array<KeyMatch, Trapped_key_count + 1> recognised{};
    std::array<bool, Trapped_key_count + 1> enabled{};
    std::array<bool, Trapped_key_count + 1> pending{};
    // Some key is pending: the loop's boundaries look at this one flag.
    bool any_pending = false;
    // The pending F9 was pressed from the hub (the remote clear) and not at
    // the console since: its reset is the hub's.
    bool clear_from_hub = false;
    // Keys that matched no trapped key: the ordinary keyboard buffer.
    std::deque<KeyPress> buffer;
    // Ordinary keys dropped because the buffer was full, since the start.
    long dropped = 0;
    // The last key an ordinary read took from the buffer.
    std::string Last_key;
    bool serving = false;
    // Set by exit_program; the loop unwinds and the program ends.
    bool program_ended = false;
};
