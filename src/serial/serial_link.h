#pragma once
// The two serial text lines: COM1 to the door display, COM2 to the event
// line; each line goes out after a line feed line sent 0.1 s earlier.
#include <functional>
#include <string>

struct Controller;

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
