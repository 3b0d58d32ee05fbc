// The marker column beside the test menu ("*" commanded on, "x" mirrored
// on X-10), the X-10 commands that mirror the outputs, and the tunes that
// stand in for the alarm outputs while simulating.
#include "board/board.h"
#include "console/regions.h"
#include "console/screen.h"
#include <string>
#include <string_view>
#include "state/controller.h"
#include "x10/x10.h"

namespace {

// `text` in the column of `mark` on each output's row, in the colour of
// the moment.
void at_each_output(Controller& c, int bits, const Region& mark, std::string_view text) {
    for (const Output& out : Outputs) {
        if (!(bits & out.bit)) continue;
        locate(c, out.row, mark.col);
        print_text(c, text);
    }
}

}  // namespace

void mark_switched_on(Controller& c, int bits) {
    mark_commanded(c, bits);
    mirror_switched_on(c, bits);
    set_colour(c, Colour::grey);
}

void mark_commanded(Controller& c, int bits) {
    set_colour(c, Regions::commanded_mark.colour);
    at_each_output(c, bits, Regions::commanded_mark, "*");
}

void mirror_switched_on(Controller& c, int bits) {
    send_outputs_x10(c, bits, X10_on);
    set_colour(c, Regions::mirrored_mark.colour);
    if (c.x10.X10_present_flag == 1) at_each_output(c, bits, Regions::mirrored_mark, "x");
}

void mark_switched_off(Controller& c, int bits) {
    send_outputs_x10(c, bits, X10_off);
    clear_markers(c, bits);
}

void send_outputs_x10(Controller& c, int bits, int function) {
    for (const Output& out : Outputs)
        if (bits & out.bit) send_x10(c, X10_house_C, out.x10_unit, function);
}

void clear_markers(Controller& c, int bits) {
    // Both cells of each pair; the colour is left as it is.
    const Region& pair = Regions::mirrored_mark;
    at_each_output(c, bits, pair, std::string(static_cast<size_t>(pair.width), ' '));
}

void sound_outputs(Controller& c, int bits) {
    if (c.test.Simulate_flag != 1) return;
    for (const Output& out : Outputs)
        if ((bits & out.bit) && out.tune) c.io.speaker->play(c.core.*out.tune);
}
