#pragma once
// The page image on a terminal: the bytes that change what the terminal
// shows into a page, sending only the cells that differ, with as few cursor
// moves and colour changes as it can, in the colours the terminal has.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console.h"

namespace posix {

// What a terminal smaller than the page shows instead of it.
std::string small_terminal_notice(const std::string& program);

// How a terminal shows the eight bright foregrounds. `own`: as colours of
// their own (SGR 90-97), as terminal emulators do. `bold`: as the bold
// (intense) version of the dark colour, the VGA's bright bit, which stays on
// through later colour changes until SGR 22 or 0: the Linux console (which
// also reads 90-97 as bold plus a colour), the BSD consoles and the terminals
// that take a DEC VT's name.
enum class BrightColours { own, bold };
// The kind of the terminal named by TERM: `bold` for a name starting with
// "linux", or with "vt", "cons" or "con" and a number (vt220, cons25,
// con80x25); `own` for any other, or none.
BrightColours bright_colours_of(const char* term);

class Renderer {
public:
    // `program` names the program in the small-terminal notice.
    explicit Renderer(const std::string& program, BrightColours bright = BrightColours::own)
        : notice_text_(small_terminal_notice(program)), bright_(bright) {}

    // The bytes that show `page` on a terminal of `rows` x `cols`. Empty when
    // the terminal already shows it. A terminal smaller than the page gets
    // a notice instead, and the page in full once it is big enough.
    std::string frame(const PageImage& page, int rows, int cols);
    // Forget what the terminal shows: the next frame is drawn in full.
    void invalidate() {
        valid_ = false;
        notice_ = false;
        cursor_known_ = false;
    }
    // Each frame ends with the cursor shown at `at`, or hidden.
    void set_cursor(std::optional<PageCursor> at) { cursor_ = at; }
    // The terminal shows the notice, not the page.
    bool showing_notice() const { return notice_; }

private:
    // A cell as it looks: blanks differ only in their background.
    struct Cell {
        uint8_t ch = 0, attr = 0xFF;
        bool operator==(const Cell&) const = default;
    };
    static Cell look(uint8_t ch, uint8_t attr);

    void move_to(std::string& out, int row, int col) const;
    std::string horizontal(int row, int from, int to) const;
    bool can_rewrite(int row, int from, int to) const;
    // Whether writing the cell's character in the terminal's pen shows it.
    bool in_pen(const Cell& cell) const;
    void set_style(std::string& out, const Cell& cell);
    void draw(std::string& out, const PageImage& page);
    void place_cursor(std::string& out);
    // After ESC [ 0 ; 40 m: a black background, the foreground not known.
    void reset_pen() {
        fg_ = -1;
        bg_ = 0;
        blink_ = false;
    }

    std::string notice_text_;
    BrightColours bright_;
    std::array<Cell, Screen_rows * Screen_cols> shown_{};
    // The page the terminal was last brought in line with.
    PageImage last_page_{};
    // shown_ was cleared and no page drawn on it since.
    bool shown_cleared_ = true;
    bool valid_ = false;
    bool notice_ = false;
    int row_ = 0, col_ = 0;  // 1-based cursor position; 0 when not known
    // PC colours of the terminal's pen; fg_ -1 when not known. Where bright
    // is bold, the pen is intense exactly when fg_ is a bright colour: the
    // intensity changes only with the foreground, and a reset clears both.
    int fg_ = -1, bg_ = 0;
    bool blink_ = false;
    std::optional<PageCursor> cursor_;
    bool cursor_shown_ = false;  // the terminal's cursor is visible...
    bool cursor_known_ = true;   // ...as far as is known: hidden when the terminal is taken over
};

}  // namespace posix
