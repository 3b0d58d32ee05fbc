// housectl: the home control and alarm controller on a Linux PC.
//
// HOUSECTL_HARDWARE chooses the house: "pc" (or unset) drives the real
// interface board, A/D card, X-10 interface, serial lines and printer;
// "sim" runs the controller against the simulated house, with its serial
// lines and printer written to com1.out, com2.out and printer.out in the
// working directory (or a serial line on the device HOUSECTL_COM1 or
// HOUSECTL_COM2 names, when set). The terminal, the keyboard, the clock and
// the shell are the real ones either way, and so is the speaker, but for
// the simulated house on a PC without one, which has its own (silent and
// working). HOUSECTL_MQTT adds the MQTT bridge (src/mqtt/), which publishes
// and never commands, but for the remote clear (F9 from the hub) when
// HOUSECTL_MQTT_REMOTE_CLEAR turns it on.
//
// Started as root (or with capabilities), it opens what needs privilege and
// then gives all of it up before the first cycle (posix::drop_privileges).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/command_line.h"
#include "core/core.h"
#include "health/publisher.h"
#include "logging/logging.h"
#include "mqtt/module.h"
#include "platform/game_port.h"
#include "platform/posix/instance.h"
#include "platform/posix/posix.h"
#include "platform/sim/bus.h"
#include "platform/sim/printer.h"
#include "platform/sim/serial.h"
#include "platform/sim/speaker.h"
#include "platform/sim/temperature_devices.h"
#include "state/controller.h"
#include "temperature/temperature.h"
#include "testmodes/testmodes.h"
#include "vocabulary/alarm_record.h"

namespace {

const cli::Command Command{"housectl",
                           "",
                           0,
                           0,
                           "Runs the house: lights on a seasonal timetable, the alarm, the logs, X-10 and\n"
                           "the serial lines, on one status screen commanded by single keys.",
                           "It takes no arguments; its files are kept in the working directory, one\n"
                           "housectl to a directory. HOUSECTL_HARDWARE=sim runs the simulated house,\n"
                           "unset or pc the real one. F10 ends it. See housectl(8).",
                           {}};

// Lines on standard error: under the service, the journal takes each at
// its priority.
int fail(const std::string& reason) {
    posix::print_line(LogSeverity::error, reason);
    return 2;
}

void warn(const std::string& text) { posix::print_line(LogSeverity::warning, "warning: " + text); }

// The directory housectl runs from, ending in "/"; empty when unknown.
std::string program_directory() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    std::string dir(exe, static_cast<size_t>(n));
    return dir.erase(dir.find_last_of('/') + 1);
}

// The full path of the lister "list" that the log view runs: next to
// housectl (the build tree), in the libexec directory beside the one
// housectl is installed in, or in the one it was built for. Never looked up
// through PATH, which the caller chooses. Empty when there is none.
std::string find_lister(const std::string& dir) {
    std::vector<std::string> places;
    if (!dir.empty()) {
        places.push_back(dir + "list");
        places.push_back(dir + "../libexec/housectl/list");
    }
    places.push_back(HOUSECTL_LIBEXEC_DIR "/list");
    for (const std::string& p : places) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

// The devices of the house itself: real ones or the simulated house's.
struct HouseDevices {
    std::unique_ptr<Ports> ports;
    std::unique_ptr<Joystick> joystick;
    std::unique_ptr<SerialPorts> serial;
    std::unique_ptr<Printer> printer;
    // The simulated house's bus, board and A/D card, kept alive for its
    // ports.
    std::unique_ptr<sim::Board> board;
    std::unique_ptr<Clock> weather_clock;
    std::unique_ptr<sim::ADCard> ad_card;
};

bool open_real_house(HouseDevices& h, std::string& error) {
    h.ports = posix::open_ports(error);
    if (!h.ports) return false;
    h.joystick = std::make_unique<GamePortJoystick>(*h.ports);
    h.printer = posix::make_printer();
    return true;
}

// The simulated house's serial lines are files, except a line whose device
// is named (HOUSECTL_COM1, HOUSECTL_COM2): a door display or a terminal
// can be watched on the real line while the house is simulated.
class SimulatedHouseSerial : public SerialPorts {
public:
    explicit SimulatedHouseSerial(Files& files)
        : files_(files), devices_(posix::make_serial(posix::SerialDevices::named_only)) {}
    std::unique_ptr<SerialLine> open(int n, std::string& error) override {
        const char* device = std::getenv(n == 1 ? "HOUSECTL_COM1" : "HOUSECTL_COM2");
        if (device && *device) return devices_->open(n, error);
        return files_.open(n, error);
    }

private:
    sim::FileSerial files_;
    std::unique_ptr<SerialPorts> devices_;
};

void open_simulated_house(HouseDevices& h, Files& files) {
    auto bus = std::make_unique<sim::Bus>();
    h.board = std::make_unique<sim::Board>([](const std::string&) {});
    bus->attach(h.board.get());
    // LM335 sensors that follow the seasons and the time of day.
    h.weather_clock = posix::make_clock();
    Clock* clock = h.weather_clock.get();
    h.ad_card = std::make_unique<sim::ADCard>(sim::sensors_as_calibrated(LM335_calibration),
                                              [clock](int input) { return sim::weather_degrees(clock->now(), input); });
    bus->attach(h.ad_card.get());
    h.ports = std::move(bus);
    // No game port: the thermistors read nothing.
    h.joystick = std::make_unique<GamePortJoystick>(*h.ports);
    h.printer = std::make_unique<sim::FilePrinter>(files);
}

// The serial lines with COM1 already open: start-up takes it from here.
class SerialWithCom1 : public SerialPorts {
public:
    SerialWithCom1(std::unique_ptr<SerialPorts> lines, std::unique_ptr<SerialLine> com1)
        : lines_(std::move(lines)), com1_(std::move(com1)) {}
    std::unique_ptr<SerialLine> open(int n, std::string& error) override {
        if (n == 1 && com1_) return std::move(com1_);
        return lines_->open(n, error);
    }

private:
    std::unique_ptr<SerialPorts> lines_;
    std::unique_ptr<SerialLine> com1_;
};

// A second, or less when the program is told to end.
void pause_a_second() {
    for (int i = 0; i < 10 && !posix::termination_requested(); ++i) ::usleep(100 * 1000);
}

enum class Com1 { open, refused, ended };

// COM1 is the one device start-up cannot do without. Started by hand, a
// COM1 that cannot be opened refuses the start at once. Under a service
// manager one that is not there yet (a USB adapter found late) is waited
// for instead, tried again every second while the privilege to open it is
// still held: the journal hears the reason once (and again if it changes)
// and when COM1 opens, the service's status says what the start waits
// for, and the service is not restarted over and over.
Com1 open_serial_lines(HouseDevices& h, const std::string& kind, Files& files, Supervisor* supervisor,
                       std::string& error) {
    std::string told;
    for (int waited = 0;; ++waited) {
        std::unique_ptr<SerialPorts> lines;
        if (kind == "sim") lines = std::make_unique<SimulatedHouseSerial>(files);
        else lines = posix::make_serial();
        if (std::unique_ptr<SerialLine> com1 = lines->open(1, error)) {
            if (waited > 0)
                posix::print_line(LogSeverity::notice, "COM1 opened after " + std::to_string(waited) + " s of waiting");
            h.serial = std::make_unique<SerialWithCom1>(std::move(lines), std::move(com1));
            return Com1::open;
        }
        if (!supervisor) return Com1::refused;
        if (error != told) posix::print_line(LogSeverity::warning, "waiting for COM1: " + error);
        told = error;
        supervisor->waiting("waiting for COM1: " + error);
        pause_a_second();
        if (posix::termination_requested()) return Com1::ended;
    }
}

}  // namespace

int main(int argc, char** argv) {
    cli::Arguments arguments;
    cli::Outcome outcome = cli::parse(Command, argc, argv, arguments);
    if (!outcome.run) return outcome.status;

    std::string kind, error, warning;
    if (!cli::hardware_kind(kind, error)) return fail(error);

    // Who it runs as, and a working directory that is nobody else's, before
    // anything is made in it.
    posix::RunAs runs_as;
    if (!posix::choose_user(runs_as, error)) return fail(error);
    // The files of secrets may be that user's, or root's.
    std::optional<mqtt::Config> mqtt_config;
    if (!mqtt::read_config(std::getenv, mqtt_config, error, runs_as.uid)) return fail(error);
    if (!posix::check_working_directory(runs_as.uid, error)) return fail(error);
    if (!posix::lock_working_directory(runs_as.uid, error, warning)) return fail(error);
    if (!warning.empty()) warn(warning);

    posix::Terminal terminal;
    if (!terminal.check(error)) return fail(error);
    posix::install_signal_handlers();

    auto files = posix::make_files();
    // The system log and the service manager, reached the same way whoever
    // the controller runs as.
    auto system_log = posix::make_system_log();
    auto supervisor = posix::make_supervisor();
    // Everything that may need privilege is opened first; then it goes, in
    // every kind of house, before the screen is taken over.
    HouseDevices house;
    if (kind == "sim") open_simulated_house(house, *files);
    else if (!open_real_house(house, error)) return fail(error);
    switch (open_serial_lines(house, kind, *files, supervisor.get(), error)) {
        case Com1::open: break;
        case Com1::refused: return fail(error);
        case Com1::ended: return 0;
    }
    int speaker_device = posix::open_speaker_device();
    // Looked up while the program's own path can still be read.
    std::string dir = program_directory();
    std::string lister = find_lister(dir);
    std::string bridge_module = mqtt_config ? mqtt::find_module(dir) : "";
    if (!posix::drop_privileges(runs_as, error)) return fail(error);

    // The MQTT bridge, when configured: the controller tells it what happens
    // and goes on at once. Its module is loaded and its thread started after
    // the privilege is given up, so neither ever holds any. With the remote
    // clear on, its thread asks for the clear, which the controller takes
    // at a boundary of its loop; the request outlives that thread.
    static RemoteClear remote_clear;
    const bool clear_from_hub = mqtt_config && !mqtt_config->remote_clear_code.empty();
    std::unique_ptr<Publisher> bridge;
    if (mqtt_config &&
        !(bridge = mqtt::load_bridge(bridge_module, *mqtt_config, error, *files, system_log.get(), &remote_clear)))
        return fail(error);

    // Failing file steps are skipped, so the controller runs on; this is
    // the one place the reason can still be read.
    if (!posix::working_directory_writable(warning)) warn(warning);
    // The files the controller appends to: one with a second name is not
    // written.
    std::vector<std::string> appended = {House_log, Alarm_record_file, Temp_log_file, Ad_debug_log, Ad_degrees_log};
    if (kind == "sim")
        appended.insert(appended.end(),
                        {sim::FileSerial::file_name(1), sim::FileSerial::file_name(2), sim::FilePrinter::File_name});
    if (!posix::no_hard_links(appended, warning)) warn(warning);
    if (!terminal.enter()) return fail(std::string("cannot set up the terminal: ") + std::strerror(errno));

    int status = 0;
    bool told_to_end = false;
    {
        auto console = posix::make_console(terminal, "housectl");
        auto keyboard = posix::make_keyboard(terminal);
        auto clock = posix::make_clock(terminal.input_fd());
        // The simulated house has a speaker of its own where the PC has
        // none to play on: silent, and working.
        std::unique_ptr<Speaker> speaker;
        if (kind == "sim" && speaker_device < 0)
            speaker = std::make_unique<sim::RecordedSpeaker>([](const std::string&) {});
        else speaker = posix::make_speaker(speaker_device);
        auto shell = posix::make_shell(terminal, *console, lister);

        Platform platform;
        platform.console = console.get();
        platform.keyboard = keyboard.get();
        platform.files = files.get();
        platform.clock = clock.get();
        platform.speaker = speaker.get();
        platform.ports = house.ports.get();
        platform.joystick = house.joystick.get();
        platform.serial = house.serial.get();
        platform.printer = house.printer.get();
        platform.shell = shell.get();
        platform.system_log = system_log.get();
        platform.supervisor = supervisor.get();
        if (clear_from_hub) platform.remote_clear = &remote_clear;

        auto controller = std::make_unique<Controller>(platform);
        controller->publisher = bridge.get();
        // Every end but F10 leaves its cause in the system log, at alert
        // while an alarm is on.
        try {
            status = start_up(*controller, error);
        } catch (const Shutdown&) {
            system_log->write(system_log->end_severity(), posix::termination_cause(terminal));
            told_to_end = true;
        } catch (const std::exception& e) {
            error = std::string("a fatal error: ") + e.what();
            system_log->write(system_log->end_severity(), "ended by " + error);
            status = 1;
        }
        // The serial lines close with the controller, the speaker falls
        // silent with its worker, and then the terminal is handed back.
    }
    terminal.leave();
    // The bridge says goodbye to the broker before the end.
    bridge.reset();
    if (told_to_end) posix::end_by_termination_signal();
    if (status == 1) posix::print_line(LogSeverity::error, "ended by " + error);
    if (status == 2) return fail(error);
    return status;
}
