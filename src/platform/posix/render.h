#pragma once
// The page image on a terminal: the bytes that change what the terminal
// shows into a page, sending only the cells that differ, with as few cursor
// moves and colour changes as it can.
#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"

namespace posix {

constexpr const char* Small_terminal_notice = "housectl needs an 80x25 terminal";

class Renderer {
public:
    // The bytes that show `page` on a terminal of `rows` x `cols`. Empty when
    // the terminal already shows it. A terminal smaller than the page gets
    // a notice instead, and the page in full once it is big enough.
    std::string frame(const PageImage& page, int rows, int cols);
    // Forget what the terminal shows: the next frame is drawn in full.
    void invalidate() { valid_ = false; notice_ = false; }

private:
    // A cell as it looks: blanks are the same in every colour.
    struct Cell {
        uint8_t ch = 0, attr = 0xFF;
        bool operator==(const Cell&) const = default;
    };
    static Cell look(uint8_t ch, uint8_t attr);

    void move_to(std::string& out, int row, int col) const;
    std::string horizontal(int row, int from, int to) const;
    bool can_rewrite(int row, int from, int to) const;
    void set_style(std::string& out, const Cell& cell);

    std::array<Cell, Screen_rows * Screen_cols> shown_{};
    bool valid_ = false;
    bool notice_ = false;
    int row_ = 0, col_ = 0;  // 1-based cursor position; 0 when not known
    int fg_ = -1;            // PC colour of the terminal's pen; -1 when not known
    bool blink_ = false;
};

}  // namespace posix
