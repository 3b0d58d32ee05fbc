// bitscan: reads the I/O address pairs 0x20C/0x20D to 0x3FE/0x3FF, shows
// each pair's bits and appends them to "showbits" in the working directory.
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
#include "platform/sim/sim.h"
#include "portscan/portscan.h"

namespace {

const cli::Command Command{
    "bitscan",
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

    bool scanned;
    PageImage last{};
    {
        auto console = posix::make_console(terminal, "bitscan");
        PortScan scan({ports.get(), files.get(), console.get()});
        scanned = run_port_scan(scan, error);
        last = scan.screen;
    }
    terminal.leave();
    // What the scan showed stays on the screen the terminal goes back to.
    std::fputs(page_lines(last).c_str(), stdout);
    std::fflush(stdout);
    if (!scanned) return fail(error, 1);
    return 0;
}
