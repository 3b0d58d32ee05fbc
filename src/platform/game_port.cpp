#include "platform/game_port.h"

std::array<int16_t, 4> GamePortJoystick::read() {
    std::array<int16_t, 4> counts{};
    // All four bits set before the one-shots are fired: no game port on the
    // bus (it reads 255), or every input open. Nothing would drop.
    if ((ports_.in(Game_port)&0x0F) == 0x0F) return counts;
    ports_.out(Game_port, 0);
    int high[4] = {};
    unsigned pending = 0x0F;
    for (int reads = 0; pending != 0 && reads <= Game_port_count_limit; ++reads) {
        uint8_t bits = ports_.in(Game_port);
        for (int i = 0; i < 4; ++i) {
            unsigned bit = 1u << i;
            if (!(pending & bit)) continue;
            if (bits & bit) ++high[i];
            else pending &= ~bit;
        }
    }
    for (int i = 0; i < 4; ++i)
        if (!(pending & (1u << i))) counts[i] = static_cast<int16_t>(high[i]);
    return counts;
}
