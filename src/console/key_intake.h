#pragma once
// Key intake: every key press taken from the keyboard, the trapped ones
// made pending and the others kept for an ordinary read.
#include "platform/keyboard.h"

struct Controller;

// The trapped key number a press matches, 0 for none.
int match_key(const Controller& c, const KeyPress& key);
// Examine every key press made since the last look: trapped ones become
// pending, the others go into the ordinary buffer.
void take_key_presses(Controller& c);
// The remote clear asked for (c.io.remote_clear, which must be set) is F9
// pressed, pending like any press. Looked at after each wait of the clock,
// where the keyboard is.
void take_remote_clear(Controller& c);
// Ordinary key read without waiting, into Last_key: false when the buffer
// is empty.
bool read_ordinary_key(Controller& c, KeyPress& key);
