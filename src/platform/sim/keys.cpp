/*
 * Hands out queued key presses oldest first, and turns a script's key name into a KeyPress,
 * matching names in any case but keeping the case of a lone character.
 */
#include "platform/sim/keys.h"

#include <algorithm>
#include <cctype>

namespace sim {

bool Keys::poll(KeyPress& key) {
    // An empty queue clears may_have_keys_ and leaves key as it was; taking the last key leaves
    // the flag set until the next poll.
    if (queue_.empty()) return may_have_keys_ = false;
    key = queue_.front();
    queue_.pop_front();
    return true;
}

bool parse_key(const std::string& name, KeyPress& key) {
    key = KeyPress{};
    std::string n = name;
    std::string lower = n;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (lower == "shift-f10") {
        key.kind = KeyKind::Function;
        key.code = 10;
        key.shift = true;
        return true;
    }
    // F1..F10 exactly as written on the keys: no leading zeros.
    if (lower == "f10" || (lower.size() == 2 && lower[0] == 'f' && lower[1] >= '1' && lower[1] <= '9')) {
        key.kind = KeyKind::Function;
        key.code = lower == "f10" ? 10 : lower[1] - '0';
        return true;
    }
    if (lower == "up") {
        key.kind = KeyKind::Up;
        return true;
    }
    if (lower == "down") {
        key.kind = KeyKind::Down;
        return true;
    }
    if (lower == "left") {
        key.kind = KeyKind::Left;
        return true;
    }
    if (lower == "right") {
        key.kind = KeyKind::Right;
        return true;
    }
    if (lower == "enter") {
        key.code = 13;
        key.scan = 0x1C;
        return true;
    }
    if (lower == "space") {
        key.code = ' ';
        key.scan = 0x39;
        return true;
    }
    // Exactly one letter or digit may follow, so "alt-" and "alt-f1" are refused; "Alt-A" arrives
    // lowered and gives code 'a'.
    auto alt_char = [&](const std::string& rest) -> bool {
        if (rest.size() != 1 || !std::isalnum(static_cast<unsigned char>(rest[0]))) return false;
        key.code = rest[0];
        key.scan = scan_code_of(rest[0]);
        key.alt = true;
        return true;
    };
    if (lower.rfind("alt-", 0) == 0) return alt_char(lower.substr(4));
    if (lower == "ctrl-alt-1") {
        alt_char("1");
        key.ctrl = true;
        return true;
    }
    if (lower == "shift-alt-1") {
        // The code is the shifted character, while the scan code stays that of the 1 key.
        key.code = '!';
        key.scan = scan_code_of('1');
        key.alt = true;
        key.shift = true;
        return true;
    }
    // Tests the name as written, so "A" stays 'A'. The range is 33 to 126: a blank has to be named
    // "space".
    if (n.size() == 1 && n[0] > 32 && n[0] < 127) {
        bool shift = false;
        key.code = n[0];
        key.scan = scan_code_of(n[0], &shift);
        key.shift = shift;
        return true;
    }
    return false;
}

}  // namespace sim
