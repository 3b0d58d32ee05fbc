#include "platform/posix/keyparse.h"

#include <algorithm>
#include <cstring>

#include "page/cp437.h"

namespace posix {
namespace {

constexpr char Esc = 27;
// A sequence longer than this is noise, not a key.
constexpr size_t Longest_sequence = 32;

KeyPress special(KeyKind kind, int code = 0) {
    KeyPress k;
    k.kind = kind;
    k.code = code;
    return k;
}

// A character as a PC keyboard delivers it. Control bytes are the Ctrl
// combinations of their keys, except the keys that send them on their own.
KeyPress ordinary(int ch) {
    KeyPress k;
    k.code = ch;
    switch (ch) {
        case 13: k.scan = 0x1C; return k;
        case 9: k.scan = 0x0F; return k;
        case 8:
        case 127:
            k.code = 8;
            k.scan = 0x0E;
            return k;
        case 27: k.scan = 1; return k;
        case 10:
            k.scan = 0x1C;
            k.ctrl = true;
            return k;  // Ctrl-Enter
        case 0:
            k.scan = 3;
            k.ctrl = true;
            return k;  // Ctrl-@ (Ctrl-2)
    }
    if (ch >= 1 && ch <= 26) {
        k.ctrl = true;
        k.scan = scan_code_of('a' + ch - 1);
    } else if (ch >= 28 && ch <= 31) {
        k.ctrl = true;
        k.scan = scan_code_of("\\]6-"[ch - 28]);
    } else if (ch < 127) {
        bool shift = false;
        k.scan = scan_code_of(ch, &shift);
        k.shift = shift;
    }
    return k;
}

// The xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
void apply_modifier(KeyPress& k, int param) {
    if (param < 2) return;
    int bits = param - 1;
    if (bits & 1) k.shift = true;
    if (bits & (2 | 8)) k.alt = true;
    if (bits & 4) k.ctrl = true;
}

KeyPress extended(int scan) {
    KeyPress k = special(KeyKind::Extended);
    k.scan = scan;
    return k;
}

// The key of ESC [ n ~ (or ^, $, @): false for none. An editing key (the
// Linux console's and rxvt's Home and End among them), or a function key,
// shifted when the code is one of the shifted function keys. rxvt's "$"
// and "@" mark the shifted key with its own code, so 23 and 24 are F11
// and F12 there.
bool key_of_tilde(int n, char fin, FunctionKeyStyle style, KeyPress& k) {
    static const int Editing[] = {
        0, Scan::Home, Scan::Insert, Scan::Delete, Scan::End, Scan::Page_up, Scan::Page_down, Scan::Home, Scan::End};
    if (n >= 1 && n <= 8) {
        k = extended(Editing[n]);
        return true;
    }
    int f = 0;
    bool own_code = fin == '$' || fin == '@';
    if (n >= 11 && n <= 15) f = n - 10;
    else if (n >= 17 && n <= 21) f = n - 11;
    else if ((n == 23 || n == 24) && (style == FunctionKeyStyle::Xterm || own_code)) f = n - 12;  // F11, F12
    static const int Shifted[] = {23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    bool shifted = false;
    for (int s = 0; f == 0 && s < 10; ++s)
        if (Shifted[s] == n) {
            shifted = true;
            f = s + 1;
        }
    if (f == 0) return false;
    k = special(KeyKind::Function, f);
    k.shift = shifted;
    return true;
}

// The editing keys that xterm and its kin send as ESC [ x or ESC O x, and
// the Linux console's keypad centre, ESC [ G.
bool key_of_letter(char c, KeyPress& k) {
    switch (c) {
        case 'H': k = extended(Scan::Home); return true;
        case 'F': k = extended(Scan::End); return true;
        case 'E':
        case 'G': k = extended(Scan::Centre); return true;
        default: return false;
    }
}

KeyKind arrow_of(char c) {
    switch (c) {
        case 'A':
        case 'a': return KeyKind::Up;
        case 'B':
        case 'b': return KeyKind::Down;
        case 'C':
        case 'c': return KeyKind::Right;
        default: return KeyKind::Left;
    }
}

}  // namespace

FunctionKeyStyle function_key_style_of(const char* term) {
    if (!term) return FunctionKeyStyle::Xterm;
    if (std::strncmp(term, "linux", 5) == 0 || std::strncmp(term, "rxvt", 4) == 0) return FunctionKeyStyle::Console;
    return FunctionKeyStyle::Xterm;
}

void KeyParser::feed(const std::string& bytes, std::vector<KeyPress>& out) {
    pending_ += bytes;
    size_t used = 0;
    while (used < pending_.size()) {
        size_t n = parse(std::string_view(pending_).substr(used), false, out);
        if (n == 0) break;
        used += n;
    }
    pending_.erase(0, used);
}

void KeyParser::flush(std::vector<KeyPress>& out) {
    size_t used = 0;
    while (used < pending_.size()) used += parse(std::string_view(pending_).substr(used), true, out);
    pending_.clear();
}

size_t KeyParser::parse(std::string_view s, bool final, std::vector<KeyPress>& out) const {
    unsigned char b = static_cast<unsigned char>(s[0]);
    if (b >= 0x80) return parse_utf8(s, final, out);
    if (b != Esc) {
        out.push_back(ordinary(b));
        return 1;
    }
    if (s.size() == 1) {
        if (!final) return 0;
        out.push_back(ordinary(Esc));
        return 1;
    }
    if (s[1] == '[') return parse_csi(s, final, out);
    if (s[1] == 'O') return parse_ss3(s, final, out);
    if (s[1] == Esc) {
        // ESC before a whole sequence is Alt with that key (rxvt);
        // otherwise the first ESC was a key of its own.
        if (s.size() == 2 && !final) return 0;
        if (s.size() > 2 && (s[2] == '[' || s[2] == 'O')) {
            std::vector<KeyPress> keys;
            size_t n = parse(s.substr(1), final, keys);
            if (n == 0) return 0;
            for (KeyPress& k : keys) {
                k.alt = true;
                out.push_back(k);
            }
            return 1 + n;
        }
        out.push_back(ordinary(Esc));
        return 1;
    }
    // ESC and a character: the character with Alt held.
    std::vector<KeyPress> keys;
    size_t n = parse(s.substr(1), final, keys);
    if (n == 0) return 0;
    for (KeyPress& k : keys) {
        k.alt = true;
        // An upper-case letter comes from Caps Lock, which Alt keys ignore.
        if (k.code >= 'A' && k.code <= 'Z') k.shift = false;
        out.push_back(k);
    }
    return 1 + n;
}

size_t KeyParser::parse_csi(std::string_view s, bool final, std::vector<KeyPress>& out) const {
    if (s.size() == 2) {
        if (!final) return 0;
        KeyPress k = ordinary('[');
        k.alt = true;
        out.push_back(k);
        return 2;
    }
    if (s[2] == '[') {
        // The Linux console's F1..F5: ESC [ [ A .. E.
        if (s.size() == 3) return final ? 3 : 0;
        if (s[3] >= 'A' && s[3] <= 'E') {
            out.push_back(special(KeyKind::Function, s[3] - 'A' + 1));
            return 4;
        }
        return s[3] >= 0x20 && s[3] < 0x7F ? 4 : 3;
    }
    // The scan stops at the longest sequence, so what is dropped as noise
    // does not depend on how many bytes one read happened to bring.
    const size_t limit = std::min(s.size(), Longest_sequence);
    size_t i = 2;
    while (i < limit && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
    size_t params_end = i;
    // Intermediate bytes; "$" is not one of them here: rxvt ends its
    // shifted keys with it (ESC [ 23 $ is Shift-F11).
    while (i < limit && s[i] >= 0x20 && s[i] <= 0x2F && s[i] != '$') ++i;
    if (i == Longest_sequence) return i;  // noise: drop it
    if (i == s.size()) return final ? s.size() : 0;
    char fin = s[i];
    if (fin != '$' && (fin < 0x40 || fin > 0x7E)) return i;  // broken off: drop it, the byte starts anew
    size_t used = i + 1;

    std::string_view params = s.substr(2, params_end - 2);
    if (params_end != i || (!params.empty() && params[0] >= '<')) return used;  // replies, not keys
    std::vector<int> p;
    {
        int n = -1;
        for (char c : params) {
            if (c == ';' || c == ':') {
                p.push_back(n);
                n = -1;
            } else if (c >= '0' && c <= '9') {
                n = (n < 0 ? 0 : n) * 10 + (c - '0');
                if (n > 100000) n = 100000;
            }
        }
        p.push_back(n);
    }
    auto param = [&](size_t k, int fallback) { return k < p.size() && p[k] >= 0 ? p[k] : fallback; };

    KeyPress k;
    if (fin >= 'A' && fin <= 'D') {
        k = special(arrow_of(fin));
        apply_modifier(k, param(1, 1));
    } else if (fin >= 'a' && fin <= 'd') {  // rxvt: Shift with an arrow
        k = special(arrow_of(fin));
        k.shift = true;
    } else if (fin >= 'P' && fin <= 'S') {
        k = special(KeyKind::Function, fin - 'P' + 1);
        apply_modifier(k, param(1, 1));
    } else if (fin == 'u' || (fin == '~' && param(0, 0) == 27)) {
        // Keys reported with their modifiers: CSI code ; mod u and
        // CSI 27 ; mod ; code ~.
        int code = fin == 'u' ? param(0, 0) : param(2, 0);
        if (code <= 0 || code > 126) return used;
        k = ordinary(code);
        apply_modifier(k, param(1, 1));
    } else if (fin == '~' || fin == '^' || fin == '$' || fin == '@') {
        if (!key_of_tilde(param(0, 0), fin, style_, k)) return used;  // no key
        k.shift = k.shift || fin == '$' || fin == '@';
        k.ctrl = fin == '^' || fin == '@';
        apply_modifier(k, param(1, 1));
    } else if (fin == 'Z') {  // Shift-Tab
        k = ordinary(9);
        k.shift = true;
        apply_modifier(k, param(1, 1));
    } else if (key_of_letter(fin, k)) {
        apply_modifier(k, param(1, 1));
    } else {
        return used;
    }
    out.push_back(k);
    return used;
}

size_t KeyParser::parse_ss3(std::string_view s, bool final, std::vector<KeyPress>& out) const {
    if (s.size() == 2) {
        if (!final) return 0;
        KeyPress k = ordinary('O');
        k.alt = true;
        k.shift = false;  // Alt-O with Caps Lock
        out.push_back(k);
        return 2;
    }
    // Some terminals put a modifier digit between: ESC O 5 P.
    size_t i = 2;
    int modifier = 0;
    while (i < s.size() && i < 4 && s[i] >= '0' && s[i] <= '9') {
        modifier = modifier * 10 + (s[i] - '0');
        ++i;
    }
    if (i == s.size()) return final ? s.size() : 0;
    char fin = s[i];
    size_t used = i + 1;
    if (fin < 0x20 || fin > 0x7E) return i;                // broken off
    static const char Keypad_keys[] = "*+,-./0123456789";  // ESC O j .. y
    KeyPress k;
    if (fin >= 'P' && fin <= 'S') k = special(KeyKind::Function, fin - 'P' + 1);
    else if (fin >= 'A' && fin <= 'D') k = special(arrow_of(fin));
    else if (fin >= 'a' && fin <= 'd') {  // rxvt: Ctrl with an arrow
        k = special(arrow_of(fin));
        k.ctrl = true;
    } else if (fin == 'M') k = ordinary(13);
    else if (fin == 'X') k = ordinary('=');
    else if (fin >= 'j' && fin <= 'y') k = ordinary(Keypad_keys[fin - 'j']);
    else if (!key_of_letter(fin, k)) return used;
    apply_modifier(k, modifier);
    out.push_back(k);
    return used;
}

size_t KeyParser::parse_utf8(std::string_view s, bool final, std::vector<KeyPress>& out) const {
    unsigned char b = static_cast<unsigned char>(s[0]);
    size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (len == 1 || b >= 0xF8) return 1;  // a stray continuation byte
    for (size_t i = 1; i < len; ++i) {
        if (i == s.size()) return final ? s.size() : 0;
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;  // broken off
    }
    int ch = cp437_of_utf8(std::string(s.substr(0, len)));
    if (ch) {
        KeyPress k;
        k.code = ch;
        out.push_back(k);
    }
    return len;
}

}  // namespace posix
