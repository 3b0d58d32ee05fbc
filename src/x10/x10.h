#pragma once
// X-10 and serial link: the two serial text lines, the X-10 interface probe,
// the line monitor and the command sender.
#include <functional>
#include <string>

struct Controller;

// The code values the controller sends: every module it switches is on
// house C.
constexpr int X10_house_C = 4;
constexpr int X10_all_units_off = 16, X10_on = 20, X10_off = 28;

// Serial link (serial_link.cpp)
// Serial_message = `text`, sent on COM1.
void send_serial_message(Controller& c, const std::string& text);
// Last_logged_text = `text`, sent on COM2 with the outside temperature.
void send_event_line(Controller& c, const std::string& text);
// `text` on COM2 as it stands.
void send_com2_line(Controller& c, const std::string& text);
// The line that `make_text` makes once the line feed's 0.1 s wait is over,
// on COM2 (the hourly temperature summary, which carries the time it is
// sent).
void send_com2_line(Controller& c, const std::function<std::string()>& make_text);
// F10 closes the first serial port (channel 8) before the program ends.
void close_com1(Controller& c);

// Interface probe and monitor (x10_monitor.cpp)
void probe_x10_interface(Controller& c);
void toggle_x10_monitor(Controller& c);
void poll_x10_monitor(Controller& c);
// The system reset forgets the code the monitor last heard.
void clear_x10_received(Controller& c);

// Commands (x10_command.cpp)
void send_x10_command(Controller& c);
// Set X10_house, X10_unit, X10_function and send.
void send_x10(Controller& c, int house, int unit, int function);
// False when the interface stopped answering and the command was abandoned.
bool x10_send_symbol(Controller& c, int symbol);
std::string x10_house_name(int value);
// The word for a key code; false for codes without one.
bool x10_function_word(int value, std::string& word);
