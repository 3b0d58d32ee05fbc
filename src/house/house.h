#pragma once
// A whole simulated house around one controller, run in virtual time: what
// housesim and the tests use.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mqtt/bridge.h"
#include "platform/sim/broker.h"
#include "platform/sim/bus.h"
#include "platform/sim/console.h"
#include "platform/sim/disk.h"
#include "platform/sim/durable_disk.h"
#include "platform/sim/keys.h"
#include "platform/sim/printer.h"
#include "platform/sim/serial.h"
#include "platform/sim/shell.h"
#include "platform/sim/speaker.h"
#include "platform/sim/system_log.h"
#include "platform/sim/temperature_devices.h"
#include "platform/sim/virtual_clock.h"
#include "platform/sim/x10_interface.h"
#include "state/controller.h"

namespace sim {

// "HH:MM:SS.ss" of a time of day: the stamp of every transcript line.
std::string stamp(double seconds_of_day);
// Where a transcript line's tag begins, after the stamp and a blank.
constexpr size_t Stamp_width = 12;

class House {
public:
    // Start at `date` ("MM-DD-YYYY") and `time` ("HH:MM:SS").
    House(int year, int month, int day, double seconds);
    ~House();

    // Something to do at `offset` seconds after the start.
    void at(double offset, std::function<void(House&)> action);
    void press(const std::string& key_name);  // now; false names abort
    void set_sensors(uint8_t byte) { board.set_sensors(byte); }

    // The X-10 interface: none until x10_at puts it on a printer-port
    // address (0x278, 0x378 or 0x3BC); x10_absent takes it off the bus.
    void x10_at(uint16_t address);
    void x10_absent();
    bool x10_present() const { return x10_attached_; }
    void x10_receive(int house, int key) { x10.receive(house, key); }
    void x10_silent() { x10.silent(); }

    // The A/D card at 816: none until ad_card_present (or lm335) puts it on
    // the bus. Its four LM335 sensors see `lm335` degrees F (outside, second
    // floor, first floor, basement: inputs 0..3), 0 until set.
    void ad_card_present();
    void ad_card_absent();
    void lm335(const std::array<double, 4>& degrees);
    // The game port at 0x201 with these four counts (joystick A X, A Y,
    // B X, B Y); without it every count reads 0.
    void game_port_counts(const std::array<int, 4>& counts);

    // The operator sets the house's clock forward (seconds > 0) or back;
    // another day it comes to is named in the transcript at once, stamped
    // with the new time.
    void set_clock_forward(double seconds);

    // The house loses its power now: the controller is gone, the disk keeps
    // what a power cut leaves, the board's outputs fall off and keys typed
    // ahead are lost. power_on starts the controller again on what is left;
    // the clock and the sensors go on meanwhile.
    void power_cut();
    void power_on();
    bool powered() const { return powered_; }

    // The MQTT broker the house's bridge publishes to (prefix "housectl"):
    // the first call configures the bridge, which starts with the
    // controller (at once when it runs). Every message the broker takes is
    // in the transcript.
    void broker_state(Broker::State state);
    void broker_slow(double seconds);
    // The bridge, once configured, also announces its discovery documents
    // (as with HOUSECTL_MQTT_DISCOVERY=1). Before the first broker_state.
    void broker_discovery() { broker_discovery_ = true; }
    // The bridge, once configured, takes the remote clear with `code` (as
    // with HOUSECTL_MQTT_REMOTE_CLEAR naming a file that holds it). Before
    // the first broker_state.
    void broker_remote_clear(const std::string& code) { broker_remote_clear_code_ = code; }
    // Another client of the broker (the hub) publishes now; the bridge is
    // configured if it was not.
    void broker_publish(const std::string& topic, const std::string& payload, bool retained);
    // After F10: the remaining commands are not run.
    bool ended() const { return ended_; }

    // Run the controller from start-up for `seconds` of virtual time, or
    // until F10. Returns true when the program ended through F10.
    bool run(double seconds);

    // The transcript: one line per thing the house saw, time-stamped, and
    // at each midnight a line naming the new date ("00:00:00.00 DATE
    // 12-24-2026"), as when the clock is set to another day.
    std::vector<std::string> transcript;
    // Also write each line to this stream as it happens (housesim).
    std::FILE* echo = nullptr;
    // False: lines only go to `echo` (long rehearsals stay small).
    bool keep_transcript = true;
    // The page on view as 25 rows of UTF-8 text.
    std::vector<std::string> screen_rows() const;
    void record(const std::string& line);
    // One SCREEN entry: the tag line, then the 25 rows each between two
    // "|", joined by line feeds.
    void record_screen();
    // Lines of the transcript that start with `tag` (after the time stamp).
    std::vector<std::string> lines(const std::string& tag) const;

    VirtualClock clock;
    Bus bus;
    Board board;
    X10Interface x10;
    Keys keys;
    NullConsole console;
    RecordedSerial serial;
    RecordedPrinter printer;
    RecordedSpeaker speaker;
    RecordedShell shell;
    // What the controller writes to the system log, outside the transcript
    // (like it, kept unless told not to).
    RecordedSystemLog system_log;
    GamePort game_port;
    GamePortJoystick joystick{bus};
    std::array<double, 4> lm335_degrees{};
    ADCard ad_card;
    Broker broker;
    // The working directory, through a disk that can be told to fail and
    // that knows what a power cut would leave (seeded with durable.seed).
    std::unique_ptr<Files> directory;
    DurableDisk durable;
    Disk disk;
    Controller controller;
    // The remote clear the bridge asks for, taken by the controller.
    RemoteClear remote_clear;
    // The bridge to `broker`, once configured and while the power is on.
    std::unique_ptr<mqtt::Bridge> bridge;
    int exit_status = -1;
    std::string start_error;

private:
    Platform platform();
    // Names every date the house's clock has run into since the last one
    // named (the start date needs none), each at its midnight.
    void name_date();
    // Names `date`, stamped `at`: a day the clock was set to.
    void name_date(const ClockReading& date, const std::string& at);
    // After a power cut: true when the power comes back before the end.
    bool wait_for_power();
    void start_bridge();
    // The bridge's goodbye at the end of the program, in virtual time.
    void bridge_goodbye();
    void write(std::string stamped);
    int named_year_, named_month_, named_day_;
    bool x10_attached_ = false;
    bool ad_card_attached_ = false;
    bool game_port_attached_ = false;
    bool powered_ = true;
    bool broker_configured_ = false;
    bool broker_discovery_ = false;
    std::string broker_remote_clear_code_;
    bool ended_ = false;
    // HOUSE_TRANSCRIPT_DIR names a directory that receives a copy of every
    // transcript line (tools/transcripts compares whole test runs with it).
    std::FILE* dump_ = nullptr;
};

}  // namespace sim
