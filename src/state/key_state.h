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
// The ordinary key buffer holds as many keys as the PC's; a key that finds
// it full is dropped and counted.
constexpr size_t Key_buffer_size = 15;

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
    // Ordinary keys dropped because the buffer was full, since the start.
    long dropped = 0;
    // The last key an ordinary read took from the buffer.
    std::string Last_key;
    bool serving = false;
    // Set by exit_program; the loop unwinds and the program ends.
    bool program_ended = false;
};
