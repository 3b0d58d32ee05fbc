/*
 * Finds the key of a character: space and control keys by direct comparison, the others by adding
 * their position in a row string to that row's first make code.
 */
#include "platform/keyboard.h"

#include <cctype>
#include <cstring>

int scan_code_of(int ch, bool* needs_shift) {
    // US layout, rows of the PC keyboard with their first make codes.
    struct Row {
        const char* plain;
        const char* shifted;
        int first;
    };
    static const Row rows[] = {
        {"1234567890-=", "!@#$%^&*()_+", 2},
        {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
    };
    if (needs_shift) *needs_shift = false;
    if (ch == ' ') return 0x39;
    if (ch == 13 || ch == 10) return 0x1C;
    if (ch == 27) return 1;
    if (ch == 8 || ch == 127) return 0x0E;
    if (ch == 9) return 0x0F;
    // Zero must stop here, since strchr would match the string's terminator.
    if (ch <= 0 || ch > 126) return 0;
    for (const Row& r : rows) {
        if (const char* p = std::strchr(r.plain, ch)) return r.first + static_cast<int>(p - r.plain);
        // 'S' is at index 1 of the third row: 0x1E + 1 = 0x1F, with Shift.
        if (const char* p = std::strchr(r.shifted, ch)) {
            if (needs_shift) *needs_shift = true;
            return r.first + static_cast<int>(p - r.shifted);
        }
    }
    return 0;
}
