// Sending one X-10 command: ten 5-bit symbols, each with the strobe
// handshake.
#include "clock/timecalc.h"
#include "console/regions.h"
#include "console/screen.h"
#include "state/controller.h"
#include "x10/x10.h"
#include "x10/x10_port.h"

namespace {

// The spinner in the top left corner, turned at each read. Between two
// reads it shows its last character; drawing it again over itself would
// change nothing, so it is drawn only when something else has changed it.
void spin(Controller& c) {
    const Screen& s = c.screen;
    const Region& at = Regions::x10_progress;
    if (s.cursor.row == at.row && s.cursor.col == at.col + 1 && cell_char(s, s.write_page, at.row, at.col) == '-' &&
        cell_attr(s, s.write_page, at.row, at.col) == attribute_of(s.colour))
        return;
    put(c, at, s.colour, "|");
    put(c, at, s.colour, "-");
}

}  // namespace

bool x10_send_symbol(Controller& c, int symbol) {
    X10State& x = c.x10;
    const Region& progress = Regions::x10_progress;
    wait_seconds(c, 0.03);
    set_colour(c, progress.colour);
    x10_write(c, x.X10_data_port, static_cast<uint8_t>(0xE0 | (symbol & 31)));
    x.X10_control_shadow = static_cast<int16_t>((x.X10_control_shadow | 4) & ~1);
    x10_write(c, x.X10_control_port, static_cast<uint8_t>(x.X10_control_shadow));
    bool ok = x10_wait_status(c, true, spin);
    put(c, progress, progress.other_colour, "x");
    new_line(c);
    if (!ok) {
        set_colour(c, Colour::grey);
        return false;
    }
    x.X10_control_shadow = static_cast<int16_t>(x.X10_control_shadow | 1);
    x10_write(c, x.X10_control_port, static_cast<uint8_t>(x.X10_control_shadow));
    set_colour(c, progress.colour);
    ok = x10_wait_status(c, false, spin);
    put(c, progress, progress.other_colour, "x");
    new_line(c);
    set_colour(c, Colour::grey);
    return ok;
}

void send_x10_command(Controller& c) {
    X10State& x = c.x10;
    probe_x10_interface(c);
    // A command the interface is not tried with is lost.
    if (x.X10_present_flag == 0 || !x10_may_wait(c)) return;
    x10_write(c, x.X10_data_port, 0xFF);
    x.X10_control_shadow = 3;
    x10_write(c, x.X10_control_port, 9);
    x10_write(c, x.X10_control_port, static_cast<uint8_t>(x.X10_control_shadow));
    const int symbols[10] = {0, 0, 0, 31, x.X10_house, x.X10_unit, 2, x.X10_house, x.X10_function, 2};
    for (int s : symbols)
        if (!x10_send_symbol(c, s)) return;  // the interface stopped answering
}

void send_x10(Controller& c, int house, int unit, int function) {
    c.x10.X10_house = static_cast<int16_t>(house);
    c.x10.X10_unit = static_cast<int16_t>(unit);
    c.x10.X10_function = static_cast<int16_t>(function);
    send_x10_command(c);
}
