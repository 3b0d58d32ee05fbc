#pragma once
// The alarm's level handlers and siren stages, and the timing constants they
// run on (stages.cpp).
#include <array>

struct Controller;

// Rows 4 to 10 of the timing constants (normal or auto test): the stage
// delays, the window timeout, the shutoff delay and the bell cycle.
void load_alarm_constants(Controller& c, const std::array<float, 13>& k);
void level1_timer(Controller& c);
void level2_timer(Controller& c);
void level3_timer(Controller& c);
void activate_bell(Controller& c);
void activate_bell_horn1(Controller& c);
void activate_bell_horns(Controller& c);
void activate_aux(Controller& c);
void cycle_bell(Controller& c);
