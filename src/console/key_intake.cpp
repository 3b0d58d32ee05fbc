// Key intake: each key press looked at once, a trapped key made pending,
// any other kept in the ordinary buffer.
#include "console/key_intake.h"

#include <cstdint>

#include "state/controller.h"

namespace {

// Shift-state bits of a key press: either Shift, Ctrl, Alt.
constexpr uint8_t Shift_state = 3, Ctrl_state = 4, Alt_state = 8;

}  // namespace

int match_key(const Controller& c, const KeyPress& key) {
    const KeyState& k = c.keys;
    if (!k.installed || key.kind == KeyKind::Extended) return 0;  // no command: an ordinary key
    uint8_t state =
        static_cast<uint8_t>((key.shift ? Shift_state : 0) | (key.ctrl ? Ctrl_state : 0) | (key.alt ? Alt_state : 0));
    for (int n = 1; n <= Trapped_key_count; ++n) {
        const KeyMatch& m = k.recognised[n];
        if (m.kind != key.kind || !k.enabled[n]) continue;
        if (m.kind == KeyKind::Function && key.code != m.code) continue;
        if (m.kind == KeyKind::Char) {
            const KeyDefinition& d = m.definition;
            uint8_t ignored = static_cast<uint8_t>(d.mask | 0x80);  // lock states and Insert
            if (key.scan != d.scan || (state & ~ignored) != (d.shift & ~ignored)) continue;
        }
        return n;
    }
    return 0;
}

void take_remote_clear(Controller& c) {
    KeyState& k = c.keys;
    // Asked for before the keys are installed, it waits for them.
    if (!k.installed || !c.io.remote_clear->asked() || !c.io.remote_clear->take()) return;
    // F9 already pending from the console stays the console's press.
    if (!k.pending[Clear_key]) k.clear_from_hub = true;
    k.pending[Clear_key] = k.any_pending = true;
}

void take_key_presses(Controller& c) {
    if (!c.io.keyboard || !c.io.keyboard->may_have_keys()) return;
    KeyPress key;
    while (c.io.keyboard->poll(key)) {
        int n = match_key(c, key);
        if (n == Clear_key) c.keys.clear_from_hub = false;
        if (n) c.keys.pending[n] = c.keys.any_pending = true;  // pressed again before served: still one press
        else if (c.keys.buffer.size() < Key_buffer_size) c.keys.buffer.push_back(key);
        else ++c.keys.dropped;
    }
}

bool read_ordinary_key(Controller& c, KeyPress& key) {
    take_key_presses(c);
    if (c.keys.buffer.empty()) return false;
    key = c.keys.buffer.front();
    c.keys.buffer.pop_front();
    c.keys.Last_key = std::string(1, static_cast<char>(key.code));
    return true;
}
