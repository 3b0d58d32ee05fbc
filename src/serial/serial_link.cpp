// The two serial text lines: each line goes out after a line feed line sent
// 0.1 s earlier.
#include "clock/timecalc.h"
#include "console/numtext.h"
#include "health/health.h"
#include "serial/serial_link.h"
#include "state/controller.h"

namespace {

// A line that was never opened is already known missing.
void send_line(Controller& c, const char* name, SerialLine* line, const std::string& text) {
    if (line) note_device(c, name, line->write(text + "\r\n"));
}

void send_com1(Controller& c, const std::string& text) { send_line(c, "COM1", c.x10.Com1.get(), text); }
void send_com2(Controller& c, const std::string& text) { send_line(c, "COM2", c.x10.Com2.get(), text); }

}  // namespace

void send_serial_message(Controller& c, const std::string& text) {
    c.x10.Serial_message = text;
    send_com1(c, c.x10.Line_feed);
    wait_seconds(c, 0.1);
    send_com1(c, c.x10.Serial_message);
}

void close_com1(Controller& c) { c.x10.Com1.reset(); }

void send_event_line(Controller& c, const std::string& text) {
    c.x10.Last_logged_text = text;
    // Nothing the wait runs sets the outside temperature or the text.
    send_com2_line(c, c.x10.Last_logged_text + number_text(c.temp.Outside_now) + "F");
}

void send_com2_line(Controller& c, const std::string& text) {
    send_com2_line(c, [&text] { return text; });
}

void send_com2_line(Controller& c, const std::function<std::string()>& make_text) {
    send_com2(c, c.x10.Line_feed);
    wait_seconds(c, 0.1);
    send_com2(c, make_text());
}
