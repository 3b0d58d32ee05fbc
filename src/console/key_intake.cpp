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
    if (!k.installed) return 0;
    int n = 0;
    switch (key.kind) {
        case KeyKind::Function: n = key.code >= 1 && key.code <= 10 ? key.code : 0; break;
        case KeyKind::Up: n = 11; break;
        case KeyKind::Left: n = 12; break;
        case KeyKind::Right: n = 13; break;
        case KeyKind::Down: n = 14; break;
        case KeyKind::Extended: break;  // no command: an ordinary key
        case KeyKind::Char: {
            uint8_t state = static_cast<uint8_t>((key.shift ? Shift_state : 0) | (key.ctrl ? Ctrl_state : 0) |
                                                 (key.alt ? Alt_state : 0));
            for (int i = 15; i <= Trapped_key_count; ++i) {
                const KeyDefinition& d = k.definitions[i];
                uint8_t ignored = static_cast<uint8_t>(d.mask | 0x80);  // lock states and Insert
                if (key.scan == d.scan && (state & ~ignored) == (d.shift & ~ignored)) {
                    n = i;
                    break;
                }
            }
            break;
        }
    }
    return n > 0 && k.enabled[n] ? n : 0;
}

void take_key_presses(Controller& c) {
    if (!c.io.keyboard || !c.io.keyboard->may_have_keys()) return;
    KeyPress key;
    while (c.io.keyboard->poll(key)) {
        int n = match_key(c, key);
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
