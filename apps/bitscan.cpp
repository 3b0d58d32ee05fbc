// bitscan: reads the I/O address pairs 0x20C/0x20D to 0x3FE/0x3FF, shows
// each pair's bits and appends them to "showbits" in the working directory.
// On a terminal smaller than 80x25 it waits, with a notice, until it grows.
//
// HOUSECTL_HARDWARE chooses the bus: "pc" (or unset) the machine's own
// ports, which needs port access (root or CAP_SYS_RAWIO); "sim" the
// simulated house's bus, with its interface board at 0x380.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "platform/posix/posix.h"
#include "platform/sim/bus.h"
#include "portscan/portscan.h"

namespace {

const cli::Command Command{"bitscan",
                           "",
                           0,
                           0,
                           "Reads the I/O address pairs 0x20C/0x20D to 0x3FE/0x3FF once, shows each pair's\n"
                           "bits and appends one line per pair to showbits, to find the interface board.",
                           "It needs I/O port access (root or CAP_SYS_RAWIO); HOUSECTL_HARDWARE=sim scans\n"
                           "the simulated house's bus instead. See bitscan(8).",
                           {}};

int fail(const std::string& reason, int status = 2) {
    std::fprintf(stderr, "bitscan: %s\n", reason.c_str());
    return status;
}

// A terminal smaller than the page shows the notice instead, until it
// grows: the scan waits for it, since its lines would only go by unseen.
// Ctrl-C or a signal to end meanwhile ends bitscan before the scan (false).
bool wait_for_room(posix::Terminal& terminal, Console& console) {
    auto keyboard = posix::make_keyboard(terminal);
    auto clock = posix::make_clock(terminal.input_fd());
    PageImage blank;
    blank_page(blank);
    int rows = 0, cols = 0;
    try {
        while (terminal.size(rows, cols) && (rows < Screen_rows || cols < Screen_cols)) {
            console.present(blank);
            KeyPress key;
            while (keyboard->poll(key))
                if (key.kind == KeyKind::Char && key.code == 3) return false;
            // A resize or a key ends the wait early.
            clock->wait_tick_changes(clock->ticks(), 18);
        }
    } catch (const Shutdown&) {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    cli::Arguments arguments;
    cli::Outcome outcome = cli::parse(Command, argc, argv, arguments);
    if (!outcome.run) return outcome.status;

    std::string kind, error;
    if (!cli::hardware_kind(kind, error)) return fail(error);

    posix::Terminal terminal;
    if (!terminal.check(error))
        return fail("standard input and output must be a terminal (run bitscan in a terminal window or on a console)");

    std::unique_ptr<Ports> ports;
    std::unique_ptr<sim::Board> board;
    if (kind == "sim") {
        auto bus = std::make_unique<sim::Bus>();
        board = std::make_unique<sim::Board>([](const std::string&) {});
        bus->attach(board.get());
        ports = std::move(bus);
    } else if (!(ports = posix::open_scan_ports(error))) {
        return fail(error);
    }

    auto files = posix::make_files();
    posix::install_signal_handlers();
    if (!terminal.enter()) return fail(std::string("cannot set up the terminal: ") + std::strerror(errno));

    bool room, scanned = false;
    PageImage last{};
    {
        auto console = posix::make_console(terminal, "bitscan");
        room = wait_for_room(terminal, *console);
        if (room) {
            PortScan scan({ports.get(), files.get(), console.get()});
            scanned = run_port_scan(scan, error);
            last = scan.screen;
        }
    }
    terminal.leave();
    if (!room) return fail("ended while waiting for an 80x25 terminal; nothing was scanned", 1);
    // What the scan showed stays on the screen the terminal goes back to.
    std::fputs(page_lines(last).c_str(), stdout);
    std::fflush(stdout);
    if (!scanned) return fail(error, 1);
    return 0;
}
