/*
 * Makes control characters visible, so a recorded text stays on one line.
 */
#include "platform/sim/recording.h"

#include <cstdio>

namespace sim {

std::string escape(const std::string& text) {
    std::string out;
    // Unsigned, because a negative char from 128 up would pass the ch < 32 test.
    for (unsigned char ch : text) {
        if (ch == '\n') out += "\\n";
        else if (ch == '\r') out += "\\r";
        else if (ch == '\t') out += "\\t";
        else if (ch < 32 || ch == 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", ch);
            out += buf;
        } else out += static_cast<char>(ch);
    }
    return out;
}

}  // namespace sim
