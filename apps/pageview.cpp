// PAGEVIEW: the screen snapshots menu0.log, menu1.log, ... of the working
// directory shown in the terminal, one per key, as the controller's screen
// was when each was saved.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "cli/command_line.h"
#include "platform/posix/posix.h"
#include "viewer/viewer.h"

namespace {

const cli::Command Command{"PAGEVIEW",
                           "",
                           0,
                           0,
                           "Shows the screen snapshots menu0.log, menu1.log, ... of the current directory,\n"
                           "one per key, as the controller's screen was when each was saved.",
                           "The first missing number ends the sequence; at \"Repeat or exit? (r/e)\" r\n"
                           "starts again from menu0.log and anything else ends. It reads the snapshots\n"
                           "and writes nothing. See PAGEVIEW(1).",
                           {}};

int fail(const std::string& reason) {
    std::fprintf(stderr, "PAGEVIEW: %s\n", reason.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    cli::Arguments arguments;
    cli::Outcome outcome = cli::parse(Command, argc, argv, arguments);
    if (!outcome.run) return outcome.status;

    posix::Terminal terminal;
    std::string error;
    if (!terminal.check(error))
        return fail("standard input and output must be a terminal (run PAGEVIEW in a terminal window or on a console)");

    auto files = posix::make_files();
    posix::install_signal_handlers();
    if (!terminal.enter()) return fail(std::string("cannot set up the terminal: ") + std::strerror(errno));

    bool answered = false;
    std::string failure;
    PageImage last{};
    // Whatever ends the viewer, the terminal is handed back whole before
    // anything is said.
    try {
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
    } catch (const std::exception& e) {
        failure = e.what();
    }
    terminal.leave();
    if (!failure.empty()) return fail(failure);
    // The prompt and its answer stay on the screen the terminal goes back to.
    if (answered) std::fputs(page_lines(last).c_str(), stdout);
    return 0;
}
