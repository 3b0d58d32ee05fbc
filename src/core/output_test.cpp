// The output tests F1..F8: one output switched on, shown, marked and heard;
// F4 tests the fans as well.
#include "board/board.h"
#include "board/control_byte.h"
#include "core/console.h"
#include "schedule/schedule.h"
#include "state/controller.h"

void output_test(Controller& c, int fkey) {
    if (fkey < 1 || fkey > 8) return;
    const Output& out = Outputs[fkey - 1];
    // The alarm outputs take the latch over first; the lights go on from
    // the byte as last known.
    if (fkey >= 5) read_back(c);
    int16_t& byte = target_byte(c);
    byte = static_cast<int16_t>(byte | out.bit);
    write_board(c);
    sound_outputs(c, out.bit);
    show_control_byte(c);
    show_control_status(c);
    mark_switched_on(c, out.bit);
    if (fkey == 4) force_fans_on(c);
}
