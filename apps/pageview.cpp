// PAGEVIEW: the screen snapshots menu0.log, menu1.log, ... of the working
// directory shown in the terminal, one per key, as the controller's screen
// was when each was saved.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/posix.h"
#include "viewer/viewer.h"

namespace {

int fail(const std::string& reason) {
    std::fprintf(stderr, "PAGEVIEW: %s\n", reason.c_str());
    return 2;
}

}  // namespace

int main() {
    posix::Terminal terminal;
    std::string error;
    if (!terminal.check(error))
        return fail("standard input and output must be a terminal (run PAGEVIEW in a terminal window or on a console)");

    auto files = posix::make_files();
    posix::install_signal_handlers();
    if (!terminal.enter()) return fail(std::string("cannot set up the terminal: ") + std::strerror(errno));

    bool answered = false;
    PageImage last{};
    {
        auto console = posix::make_console(terminal, "PAGEVIEW");
        auto keyboard = posix::make_keyboard(terminal);
        auto clock = posix::make_clock();
        Viewer viewer({console.get(), keyboard.get(), files.get(), clock.get()});
        try {
            run_viewer(viewer);
            answered = true;
        } catch (const Shutdown&) {
            // Told to end from outside.
        }
        last = viewer.screen;
    }
    terminal.leave();
    // The prompt and its answer stay on the screen the terminal goes back to.
    if (answered) std::fputs(page_lines(last).c_str(), stdout);
    return 0;
}
