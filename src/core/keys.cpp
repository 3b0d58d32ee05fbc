// The 29 trapped keys: their definitions, their commands and the dispatch.
#include <algorithm>
#include <utility>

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

template <int Fkey> void output_test_key(Controller& c) { output_test(c, Fkey); }
template <int Bit> void flip_sensor_key(Controller& c) { flip_fake_sensor(c, Bit); }
template <int Page> void help_key(Controller& c) { show_help_page(c, Page); }

constexpr KeyMatch fkey(int n) { return {KeyKind::Function, n, {}}; }
constexpr KeyMatch pad(KeyKind kind) { return {kind, 0, {}}; }
// Alt held, the lock states ignored; scan codes of the PC keyboard.
constexpr KeyMatch alt(uint8_t scan) { return {KeyKind::Char, 0, {8, scan, 0x70}}; }

}  // namespace

const TrappedKey Key_table[Trapped_key_count + 1] = {
    {},
    {fkey(1), "F1", "F1", "Test living room light", output_test_key<1>},
    {fkey(2), "F2", "F2", "Test kitchen light", output_test_key<2>},
    {fkey(3), "F3", "F3", "Test back room light", output_test_key<3>},
    {fkey(4), "F4", "F4", "Test bedroom light & fans", output_test_key<4>},
    {fkey(5), "F5", "F5", "Test aux alarm", output_test_key<5>},
    {fkey(6), "F6", "F6", "Test bell", output_test_key<6>},
    {fkey(7), "F7", "F7", "Test horn 1", output_test_key<7>},
    {fkey(8), "F8", "F8", "Test horn 2", output_test_key<8>},
    {fkey(9), "F9", "F9", "Clear F1-F8", clear_command},
    {fkey(10), "F10", "F10", "Exit program", exit_program},
    {pad(KeyKind::Up), "cursor up", "^", "to view log", request_log_view},
    {pad(KeyKind::Left), "cursor left", "<", "auto test", toggle_auto_test},
    {pad(KeyKind::Right), "cursor right", ">", "simulate I/O", toggle_simulate},
    {pad(KeyKind::Down), "cursor down", "v", "log lights", toggle_log_lights},
    {alt(2), "Alt-1", "1", "flip the simulated kitchen door lock", flip_sensor_key<0>},
    {alt(3), "Alt-2", "2", "flip the simulated downstairs doors and windows", flip_sensor_key<1>},
    {alt(4), "Alt-3", "3", "flip the simulated upstairs windows", flip_sensor_key<2>},
    {alt(5), "Alt-4", "4", "flip the simulated motion upstairs", flip_sensor_key<3>},
    {alt(6), "Alt-5", "5", "flip the simulated motion in the living room", flip_sensor_key<4>},
    {alt(7), "Alt-6", "6", "flip the simulated motion in the dining room", flip_sensor_key<5>},
    {alt(8), "Alt-7", "7", "flip the simulated motion in the kitchen", flip_sensor_key<6>},
    {alt(9), "Alt-8", "8", "flip the simulated motion in the back room", flip_sensor_key<7>},
    {alt(0x23), "Alt-H", nullptr, "help page 1", help_key<1>},
    {alt(0x0B), "Alt-0", nullptr, "new logs, the snapshots deleted", start_new_logs},
    {alt(0x24), "Alt-J", nullptr, "help page 2", help_key<2>},
    {alt(0x19), "Alt-P", nullptr, "printer copy of the log on and off", toggle_printer},
    {alt(0x2D), "Alt-X", nullptr, "X-10 line monitor on and off", toggle_x10_monitor},
    {alt(0x14), "Alt-T", nullptr, "the temperature column: LM335 or thermistors", toggle_temp_source},
    {alt(0x25), "Alt-K", nullptr, "help page 3", help_key<3>},
};

void install_keys(Controller& c) {
    KeyState& k = c.keys;
    // Presses made before the keys are first installed are no commands: they
    // go to the key buffer as plain keys, for the key flush to discard.
    if (!k.installed) take_key_presses(c);
    // Keys 15..29 are defined, in number order; the fixed keys 1..14 are
    // taken from the same table.
    for (int n = 15; n <= Trapped_key_count; ++n) k.recognised[n] = Key_table[n].recognised;
    for (int n = 1; n < 15; ++n) k.recognised[n] = Key_table[n].recognised;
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
        // F9 pressed from the hub is F9, its reset the hub's.
        if (n == Clear_key && std::exchange(k.clear_from_hub, false)) remote_clear_command(c);
        else if (Key_table[n].command) Key_table[n].command(c);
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
