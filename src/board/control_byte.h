#pragma once
// The control byte's own access, for the board's own files and the output
// tests F1..F8 (defined in outputs.cpp).
#include <cstdint>

struct Controller;

// Control_byte read back from the board's latch.
void read_back(Controller& c);
// Control_byte written to the board.
void write_board(Controller& c);
// The byte that takes the changes: the test byte while simulating.
int16_t& target_byte(Controller& c);
