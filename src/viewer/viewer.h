#pragma once
// PAGEVIEW: the screen snapshots menu0.log, menu1.log, ... shown full screen
// one after another, a key for each, up to the first number with no
// snapshot; then the offer to start again at menu0.log. Reads the snapshot
// files and nothing else, and writes nothing.
#include <cstdint>
#include <string>

#include "page/page.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"

// The devices the viewer uses: the screen, the keys, the snapshot files and
// the clock it waits on between two looks at the keyboard.
struct ViewerDevices {
    Console* console = nullptr;
    Keyboard* keyboard = nullptr;
    Files* files = nullptr;
    Clock* clock = nullptr;
};

constexpr const char* Repeat_prompt = "Repeat or exit? (r/e)";
constexpr const char* Input_prompt = "? ";
// The longest answer the line input takes.
constexpr int Answer_length_max = 255;

struct Viewer {
    explicit Viewer(const ViewerDevices& devices);

    ViewerDevices io;
    int16_t Snapshot_number = 0;  // the next snapshot to show
    PageImage screen{};           // the page on the screen
    PageCursor cursor;
    bool on_view = false;  // the screen was before the user's eyes at the last look
};

// Show the snapshots until the operator answers the prompt with anything
// but "r" or "R"; the prompt and the answer stay on the screen.
void run_viewer(Viewer& v);

// Put snapshot `Snapshot_number` on the screen; false, with the screen as it
// was, when there is none that can be shown.
bool load_snapshot(Viewer& v);
// Wait for a key and discard it.
void wait_for_key(Viewer& v);
// One line typed at the cursor: Backspace erases, Enter ends it.
std::string read_line(Viewer& v);
// What an answer line says: the text before its first comma, without the
// blanks it starts with.
std::string answer_of(const std::string& line);
