#pragma once
// the interface probe, the line monitor and the command sender.
#include <string>

struct Controller;

// The code values the controller sends: every module it switches is on
// house C.
constexpr int X10_house_C = 4;
constexpr int X10_all_units_off = 16, X10_on = 20, X10_off = 28;

// Interface probe and monitor (x10_monitor.cpp)
void probe_x10_interface(Controller& c);
void toggle_x10_monitor(Controller& c);
void poll_x10_monitor(Controller& c);
// The system reset forgets the code the monitor last heard.
void clear_x10_received(Controller& c);
// The name the monitor gives a house code.
std::string x10_house_name(int value);
// The word for a key code; false for codes without one.
bool x10_function_word(int value, std::string& word);

// Commands (x10_command.cpp)
void send_x10_command(Controller& c);
// Set X10_house, X10_unit, X10_function and send.
void send_x10(Controller& c, int house, int unit, int function);
// False when the interface stopped answering and the command was abandoned.
bool x10_send_symbol(Controller& c, int symbol);
