#pragma once
// Terminal input bytes into PC key presses: function keys (F1..F12), cursor
// and editing keys (Home, End, Page Up and Down, Insert, Delete) and Alt
// combinations from the escape sequences of the common terminals
// (xterm and its kin, the Linux console, rxvt), ordinary characters with
// the shift state a PC keyboard would report. Bytes that make no key are
// dropped; nothing the terminal sends can stall the parser.
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace posix {

// ESC [ 23 ~ and ESC [ 24 ~ are F11 and F12 on xterm-like terminals but
// Shift-F1 and Shift-F2 on the Linux console and rxvt.
enum class FunctionKeyStyle { Xterm, Console };
FunctionKeyStyle function_key_style_of(const char* term);

class KeyParser {
public:
    explicit KeyParser(FunctionKeyStyle style = FunctionKeyStyle::Xterm) : style_(style) {}
    // Take bytes as they arrive; complete key presses go to `out`.
    void feed(const std::string& bytes, std::vector<KeyPress>& out);
    // An escape sequence has begun and waits for its next byte.
    bool waiting() const { return !pending_.empty(); }
    // No more bytes came in time: the waiting bytes were typed on their own
    // (a lone ESC; Alt with "[" or "O"); an unfinished sequence is dropped.
    void flush(std::vector<KeyPress>& out);

private:
    // Parse one key at the start of `s`: the bytes used, 0 when the key
    // needs more bytes (never 0 when `final`).
    size_t parse(std::string_view s, bool final, std::vector<KeyPress>& out) const;
    size_t parse_csi(std::string_view s, bool final, std::vector<KeyPress>& out) const;
    size_t parse_ss3(std::string_view s, bool final, std::vector<KeyPress>& out) const;
    size_t parse_utf8(std::string_view s, bool final, std::vector<KeyPress>& out) const;

    std::string pending_;
    FunctionKeyStyle style_;
};

}  // namespace posix
