#pragma once
// The Linux PC platform: the controlling terminal as console and keyboard,
// the working directory, the wall clock, the PC speaker, I/O ports, serial
// lines, the printer and /bin/sh. Each factory returns one device; the program's main wires them
// into a Platform.
#include <csignal>
#include <memory>
#include <string>
#include <sys/types.h>

#include "platform/platform.h"
#include "platform/posix/terminal.h"

namespace posix {

class FixedText;

// SIGTERM, SIGHUP, SIGINT and SIGQUIT from outside ask the program to end
// (the clock's wait then throws Shutdown); SIGWINCH marks the terminal
// resized; SIGPIPE and SIGXFSZ are ignored so a vanished device or a file
// at its size limit only fails its write. The handlers do not restart
// system calls, so sleeps end at once.
void install_signal_handlers();
bool termination_requested();
// The line that records the end asked for: "ended by a hang-up of the
// terminal", "ended by SIGTERM from process 1234 (kill)".
std::string termination_cause(const Terminal& terminal);
// Once everything is closed: the program ends by the signal that asked for
// the end, as it would have without a handler (a parent sees 128 + the
// signal).
[[noreturn]] void end_by_termination_signal();
// From the handler of a signal that ends the program at once (a fault,
// SIGUSR1, ...): its line in the system log ("ended by SIGSEGV, a fatal
// error"). Safe in a signal handler.
void record_fatal_signal(int sig, const siginfo_t* info);
// True once after each change of the terminal's size.
bool take_resize();

// The terminal's screen showing the page image; redraws in full after a
// resize and after invalidate(). `program` names the program in the notice
// that a terminal too small for the page gets.
std::unique_ptr<Console> make_console(Terminal& terminal, const std::string& program);
// Key presses parsed from the terminal's input bytes.
std::unique_ptr<Keyboard> make_keyboard(Terminal& terminal);
// Commands through /bin/sh -c with the terminal handed over, in a process
// group of their own that has the terminal's foreground, without port
// access, and with the pager's shell escapes switched off (LESSSECURE=1);
// told to end, the controller ends the whole group. The word "list" runs
// the lister at `lister`, its full path (none: the log view cannot start).
// The console is redrawn in full afterwards.
std::unique_ptr<Shell> make_shell(Terminal& terminal, Console& console, const std::string& lister);

// The files of the working directory.
std::unique_ptr<Files> make_files();

// Local time of day and date from the system clock. Input waiting on
// `wake_fd` (the terminal's) ends a long wait at the next tick change.
std::unique_ptr<Clock> make_clock(int wake_fd = -1);
// True once after a wait of the clock that watched `fd` to its end with
// nothing coming on it: whoever reads `fd` need not look at it again before
// the next wait (what comes meanwhile ends that wait at once).
bool take_quiet_wait(int fd);
// The PC speaker through the kernel's input device for it: the device is
// opened first (-1 when the machine has none, and the speaker is silent),
// and the speaker, which plays on a thread of its own, is made from it.
int open_speaker_device();
std::unique_ptr<Speaker> make_speaker(int device);

// The I/O ports of the interface board, the A/D card, the game port and
// the printer ports that can carry the X-10 interface. Null, with `error`
// naming the privilege needed, when the kernel refuses access. The game port
// is read over these ports (platform/game_port.h): Linux has no BIOS
// joystick service. The access outlives the privilege that got it, so it is
// taken before drop_privileges.
std::unique_ptr<Ports> open_ports(std::string& error);
// The I/O ports 0x20C to 0x3FF, read only, for the port scanner. Null, with
// `error` naming the privilege needed, when the kernel refuses access.
std::unique_ptr<Ports> open_scan_ports(std::string& error);
// In a child about to run another program: no port access goes with it.
void give_up_port_access();

// The user the controller runs as.
struct RunAs {
    bool root = false;  // started as root: it becomes this user
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};
// Started as root: the user HOUSECTL_USER names, else the user "housectl";
// false, with the reason and the remedy, when there is neither (or it is
// root). Otherwise the user it was started as.
bool choose_user(RunAs& who, std::string& error);
// After everything that needs privilege is open, and before any thread is
// started: when started as root, become `who` with that user's groups; in
// any case give up every capability for good. Checks that all of it took,
// and that the new user can write the working directory when root could;
// false, with the reason, when not.
bool drop_privileges(const RunAs& who, std::string& error);

// COM1 and COM2: /dev/ttyS0 and /dev/ttyS1, or the devices named by
// HOUSECTL_COM1 and HOUSECTL_COM2. Both are opened here, while the
// controller may still have the privilege a device needs; open() hands
// them over. A line is a character device, opened without following a
// symbolic link. With `named_only` (the simulated house's) a line is
// opened only when its variable names one, and a regular file will do too:
// the simulated house touches no real line unasked.
enum class SerialDevices { defaults, named_only };
std::unique_ptr<SerialPorts> make_serial(SerialDevices which = SerialDevices::defaults);
// The first parallel printer: /dev/lp0, or the device named by
// HOUSECTL_PRINTER; a character device, opened without following a
// symbolic link.
std::unique_ptr<Printer> make_printer();

// The system log: /dev/log; the journal's own socket, in its native form
// with each line's fields, when standard error is the journal; or in a
// test build the datagram socket HOUSECTL_SYSLOG_SOCKET (syslog's form) or
// HOUSECTL_JOURNAL_SOCKET (the journal's) names, a test's own. Lines it
// cannot send are counted, and told once lines get through again.
std::unique_ptr<SystemLog> make_system_log();
// Whether standard error is the journal: the stream JOURNAL_STREAM names.
bool stderr_is_journal();
// A line of housectl's for standard error ("housectl: " and `text`), with
// the service manager's priority prefix ("<4>") when it goes to the
// journal; print_line writes it, the prefix decided once.
std::string stderr_line(LogSeverity severity, const std::string& text, bool journal);
void print_line(LogSeverity severity, const std::string& text);
// The last line of the program, sent from a signal handler to the first
// system log made, at the severity it was last given for an end. Safe in a
// signal handler.
void write_last_words(const FixedText& text);

// Whether the settings for tests (HOUSECTL_SYSLOG_SOCKET, ...) count: only for a
// program of a test build, which has the file `test-settings` beside it (a
// regular file of the program's own owner). An installed program never
// has it.
bool test_settings_allowed();
inline constexpr char Test_settings_file[] = "test-settings";
// The service manager named by NOTIFY_SOCKET (sd_notify); none (null)
// without one.
std::unique_ptr<Supervisor> make_supervisor();

}  // namespace posix
