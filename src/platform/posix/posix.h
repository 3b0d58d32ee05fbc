#pragma once
// The Linux PC platform: the controlling terminal as console and keyboard,
// the working directory, the wall clock, the PC speaker, I/O ports, serial
// lines, the printer and /bin/sh. Each factory returns one device; the program's main wires them
// into a Platform.
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/terminal.h"

namespace posix {

// SIGTERM, SIGHUP, SIGINT and SIGQUIT from outside ask the program to end
// (the clock's wait then throws Shutdown); SIGWINCH marks the terminal
// resized; SIGPIPE is ignored so a vanished device only fails its write.
// The handlers do not restart system calls, so sleeps end at once.
void install_signal_handlers();
bool termination_requested();
// True once after each change of the terminal's size.
bool take_resize();

// The terminal's screen showing the page image; redraws in full after a
// resize and after invalidate(). `program` names the program in the notice
// that a terminal too small for the page gets.
std::unique_ptr<Console> make_console(Terminal& terminal, const std::string& program);
// Key presses parsed from the terminal's input bytes.
std::unique_ptr<Keyboard> make_keyboard(Terminal& terminal);
// Commands through /bin/sh -c with the terminal handed over; the console is
// redrawn in full afterwards.
std::unique_ptr<Shell> make_shell(Terminal& terminal, Console& console);

// The files of the working directory.
std::unique_ptr<Files> make_files();

// Local time of day and date from the system clock.
std::unique_ptr<Clock> make_clock();
// The PC speaker through the kernel's input device for it; silent when the
// machine has none.
std::unique_ptr<Speaker> make_speaker();

// The I/O ports of the interface board, the A/D card, the game port and
// the printer ports that can carry the X-10 interface. Null, with `error`
// naming the privilege needed, when the kernel refuses access. The game port
// is read over these ports (platform/game_port.h): Linux has no BIOS
// joystick service.
std::unique_ptr<Ports> open_ports(std::string& error);
// The I/O ports 0x20C to 0x3FF, read only, for the port scanner. Null, with
// `error` naming the privilege needed, when the kernel refuses access.
std::unique_ptr<Ports> open_scan_ports(std::string& error);

// COM1 and COM2: /dev/ttyS0 and /dev/ttyS1, or the devices named by
// HOUSECTL_COM1 and HOUSECTL_COM2.
std::unique_ptr<SerialPorts> make_serial();
// The first parallel printer: /dev/lp0, or the device named by
// HOUSECTL_PRINTER.
std::unique_ptr<Printer> make_printer();

}  // namespace posix
