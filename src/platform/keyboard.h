#pragma once
// Keyboard: key presses as they are made, with the shift state that came
// with them. Reading never blocks.
#include <cstdint>

// Extended: a key that types no character and is none of the others (Home,
// End, Page Up, Page Down, Insert, Delete, the keypad's centre key), told
// apart by its scan code.
enum class KeyKind : uint8_t { Char, Function, Up, Left, Right, Down, Extended };

// PC make codes of the extended keys.
namespace Scan {
constexpr int Home = 0x47, Page_up = 0x49, Centre = 0x4C, End = 0x4F, Page_down = 0x51, Insert = 0x52, Delete = 0x53;
}

struct KeyPress {
    KeyKind kind = KeyKind::Char;
    int code = 0;  // Char: the character (CP437 byte); Function: 1..12
    int scan = 0;  // PC make code of the key for Char and Extended presses, 0 if none
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Take the next key press made since the last call, if any. A live
    // keyboard hands out what one look at its input found, a bounded number
    // of presses, and then says false once, so that a caller taking every
    // press there is stops even while more keep coming.
    virtual bool poll(KeyPress& key) = 0;
    // False only while no press can have come since poll last found none,
    // so looking again can be skipped: a keyboard that knows when its
    // presses arrive clears it. A live keyboard (`looks_after_waits_`)
    // clears it after each look, and every wait of the clock sets it again
    // (`time_passed`): a press made while the controller works is taken
    // after its next wait, one look per wait instead of one at every step.
    bool may_have_keys() const { return may_have_keys_; }
    void time_passed() {
        if (looks_after_waits_) may_have_keys_ = true;
    }

protected:
    bool may_have_keys_ = true;
    bool looks_after_waits_ = false;
};

// PC make code of the key that produces an ASCII character on a US layout,
// and whether that character needs Shift; 0 when there is none.
int scan_code_of(int ch, bool* needs_shift = nullptr);
