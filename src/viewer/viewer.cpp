#include "viewer/viewer.h"

#include <cstdint>

#include "page/attribute.h"
#include "page/menu_file.h"

namespace {

constexpr uint8_t Text_attribute = attribute_of(Colour::grey);
constexpr int Enter = 13;
constexpr int Backspace = 8;

void clear_screen(Viewer& v) {
    blank_page(v.screen);
    v.cursor = PageCursor{};
}

// The keys pressed until now.
void drop_keys(Viewer& v) {
    KeyPress key;
    while (v.io.keyboard->poll(key)) {
    }
}

// The screen is brought up to date before a key is awaited, and kept so
// while it waits: a terminal resized or drawn over meanwhile gets the page
// again. A key counts only for a screen the user could see: keys pressed
// before it came on view (typed ahead of the first snapshot, or while the
// terminal was too small and showed its notice) are dropped, before it is
// shown, so that none pressed once it can be seen is lost.
KeyPress next_key(Viewer& v) {
    KeyPress key;
    for (;;) {
        if (!v.on_view) drop_keys(v);
        v.io.console->present(v.screen);
        v.on_view = v.io.console->page_on_view();
        if (v.on_view && v.io.keyboard->poll(key)) return key;
        v.io.clock->wait_tick_change(v.io.clock->ticks());
    }
}

// The cell `n` characters on from `from`, along the rows.
PageCursor cells_on(PageCursor from, int n) {
    int index = (from.row - 1) * Screen_cols + from.col - 1 + n;
    return {index / Screen_cols + 1, index % Screen_cols + 1};
}

bool wants_repeat(const std::string& answer) { return answer == "r" || answer == "R"; }

}  // namespace

Viewer::Viewer(const ViewerDevices& devices) : io(devices) { blank_page(screen); }

bool load_snapshot(Viewer& v) {
    std::string bytes;
    // The controller renames a finished snapshot into place, and the file is
    // read in one piece: it is the old snapshot or the new one, never half
    // of each. No more than a snapshot's bytes are read: the screen stops
    // at the end of its image, whatever the file or its length word holds
    // beyond.
    if (!v.io.files->read_start(menu_file_name(v.Snapshot_number), bytes, Menu_file_bytes)) return false;
    return decode_menu_file(bytes, v.screen);
}

void wait_for_key(Viewer& v) { next_key(v); }

std::string read_line(Viewer& v) {
    // The line is typed on the prompt's row and the rows below it; the
    // prompt is on the top row, so the longest line never scrolls the page.
    const PageCursor start = v.cursor;
    std::string line;
    for (;;) {
        // The cursor shows where the next character goes.
        v.io.console->set_cursor(v.cursor);
        KeyPress key = next_key(v);
        if (key.kind != KeyKind::Char || key.alt) continue;
        if (key.code == Enter) {
            v.io.console->set_cursor(std::nullopt);
            next_line(v.screen, v.cursor);
            return line;
        }
        if (key.code == Backspace) {
            if (line.empty()) continue;
            line.pop_back();
            v.cursor = cells_on(start, static_cast<int>(line.size()));
            PageCursor at = v.cursor;
            write_text(v.screen, at, " ", Text_attribute);
            continue;
        }
        if (key.code < ' ' || key.code == 127 || line.size() >= Answer_length_max) continue;
        line.push_back(static_cast<char>(key.code));
        write_text(v.screen, v.cursor, line.substr(line.size() - 1), Text_attribute);
    }
}

std::string answer_of(const std::string& line) {
    std::string answer = line.substr(0, line.find(','));
    size_t first = answer.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : answer.substr(first);
}

void run_viewer(Viewer& v) {
    clear_screen(v);
    v.Snapshot_number = 0;
    for (;;) {
        if (load_snapshot(v)) {
            wait_for_key(v);
            // menu32767.log is the last one a 16-bit number names.
            if (v.Snapshot_number < INT16_MAX) {
                ++v.Snapshot_number;
                continue;
            }
        }
        v.Snapshot_number = 0;
        clear_screen(v);
        write_text(v.screen, v.cursor, std::string(Repeat_prompt) + Input_prompt, Text_attribute);
        if (!wants_repeat(answer_of(read_line(v)))) break;
    }
    v.io.console->present(v.screen);
}
