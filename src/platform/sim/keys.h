#pragma once
// The simulated keyboard: keys pressed by name, taken in order.
#include <deque>
#include <string>

#include "platform/keyboard.h"

namespace sim {

class Keys : public Keyboard {
public:
    bool poll(KeyPress& key) override;
    void press(const KeyPress& key) {
        queue_.push_back(key);
        may_have_keys_ = true;
    }

private:
    std::deque<KeyPress> queue_;
};

// Key names of the rehearsal scripts: F1..F10, shift-F10, up, down, left,
// right, alt-0..alt-9, alt-a..alt-z, ctrl-alt-1, shift-alt-1, enter, space,
// or one printable character. False for an unknown name.
bool parse_key(const std::string& name, KeyPress& key);

}  // namespace sim
