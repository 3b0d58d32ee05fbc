// The 29 trapped keys: their definitions, their commands and the dispatch.
#include <algorithm>

#include "alarm/alarm.h"
#include "board/board.h"
#include "console/key_intake.h"
#include "console/regions.h"
#include "console/screen.h"
#include "core/console.h"
#include "logging/logging.h"
#include "serial/serial_link.h"
#include "state/controller.h"
#include "temperature/temperature.h"
#include "x10/x10.h"

namespace {

using Command = void (*)(Controller&);

struct TrappedKey {
    KeyDefinition definition;  // keys 15..29; zero for the fixed keys
    Command command;
};

template <int Fkey> void output_test_key(Controller& c) { output_test(c, Fkey); }
template <int Bit> void flip_sensor_key(Controller& c) { flip_fake_sensor(c, Bit); }
template <int Page> void help_key(Controller& c) { show_help_page(c, Page); }

// Keys 1..29 in number order. A command not listed here has no effect yet.
const TrappedKey Key_table[Trapped_key_count + 1] = {
    {{}, nullptr},
    {{}, output_test_key<1>},  // 1 F1
    {{}, output_test_key<2>},  // 2 F2
    {{}, output_test_key<3>},  // 3 F3
    {{}, output_test_key<4>},  // 4 F4
    {{}, output_test_key<5>},  // 5 F5
    {{}, output_test_key<6>},  // 6 F6
    {{}, output_test_key<7>},  // 7 F7
    {{}, output_test_key<8>},  // 8 F8
    {{}, clear_command},       // 9 F9
    {{}, exit_program},        // 10 F10
    {{}, request_log_view},    // 11 cursor up
    {{}, toggle_auto_test},    // 12 cursor left
    {{}, toggle_simulate},     // 13 cursor right
    {{}, toggle_log_lights},   // 14 cursor down
    {{8, 2, 0x70}, flip_sensor_key<0>},   // 15 Alt-1
    {{8, 3, 0x70}, flip_sensor_key<1>},   // 16 Alt-2
    {{8, 4, 0x70}, flip_sensor_key<2>},   // 17 Alt-3
    {{8, 5, 0x70}, flip_sensor_key<3>},   // 18 Alt-4
    {{8, 6, 0x70}, flip_sensor_key<4>},   // 19 Alt-5
    {{8, 7, 0x70}, flip_sensor_key<5>},   // 20 Alt-6
    {{8, 8, 0x70}, flip_sensor_key<6>},   // 21 Alt-7
    {{8, 9, 0x70}, flip_sensor_key<7>},   // 22 Alt-8
    {{8, 0x23, 0x70}, help_key<1>},       // 23 Alt-H
    {{8, 0x0B, 0x70}, start_new_logs},    // 24 Alt-0
    {{8, 0x24, 0x70}, help_key<2>},       // 25 Alt-J
    {{8, 0x19, 0x70}, toggle_printer},    // 26 Alt-P
    {{8, 0x2D, 0x70}, toggle_x10_monitor},  // 27 Alt-X
    {{8, 0x14, 0x70}, toggle_temp_source},  // 28 Alt-T
    {{8, 0x25, 0x70}, help_key<3>},       // 29 Alt-K
};

}  // namespace

void install_keys(Controller& c) {
    KeyState& k = c.keys;
    // Presses made before the keys are first installed are no commands: they
    // go to the key buffer as plain keys, for the key flush to discard.
    if (!k.installed) take_key_presses(c);
    for (int n = 15; n <= Trapped_key_count; ++n) k.definitions[n] = Key_table[n].definition;
    for (int n = 1; n <= Trapped_key_count; ++n) k.enabled[n] = true;
    k.installed = true;
}

bool serve_keys(Controller& c) {
    KeyState& k = c.keys;
    if (k.program_ended) return false;
    if (k.serving) return true;
    take_key_presses(c);
    if (!k.any_pending) return true;
    // Only the keys pending now; a key pressed while a command runs waits
    // for the next boundary.
    std::array<bool, Trapped_key_count + 1> due = k.pending;
    k.serving = true;
    for (int n = 1; n <= Trapped_key_count && !k.program_ended; ++n) {
        if (!due[n]) continue;
        k.pending[n] = false;
        if (Key_table[n].command) Key_table[n].command(c);
        observe_alarm(c);
    }
    // Keys pressed while the commands ran wait for the next boundary.
    k.any_pending = std::find(k.pending.begin(), k.pending.end(), true) != k.pending.end();
    k.serving = false;
    return !k.program_ended;
}

void exit_program(Controller& c) {
    put(c, Regions::program_ended, "Program ended.      ");
    new_line(c);
    set_colour(c, Colour::grey);
    close_com1(c);
    present_screen(c);
    c.keys.program_ended = true;
}
