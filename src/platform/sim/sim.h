#pragma once
// The simulated house: a virtual clock, an emulated I/O bus with the
// interface board on it, and recorders for everything that leaves the
// controller. Deterministic: the same inputs give the same bytes.
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sim {

// Thrown by the virtual clock when the rehearsal's end has come; caught by
// whoever started the run.
struct Stop {};

// Where recorded lines go: the tag and its text ("COM1 text").
using Sink = std::function<void(const std::string& line)>;

class VirtualClock : public Clock {
public:
    VirtualClock(int year, int month, int day, double seconds);
    ClockReading now() override;
    uint32_t ticks() override;
    void wait_tick_change(uint32_t last) override;
    // The changes at which nothing can happen (no action due, no stop) pass
    // without a return to the waiter; the clock goes through exactly the
    // times that waiting change by change would.
    int wait_tick_changes(uint32_t last, int n) override;

    // Virtual seconds since midnight of the start day: the rehearsal's own
    // time line, which a clock set by the operator does not move.
    double elapsed() const { return t_; }
    // The time of day the house's clock shows.
    double seconds_of_day();
    // The operator sets the clock forward (seconds > 0) or back: the time
    // of day, the date and the tick counter jump; time goes on passing as
    // before.
    void set_forward(double seconds) { offset_ += seconds; }
    // Run `action` when the clock reaches `at` (elapsed seconds).
    void at(double at, std::function<void()> action);
    // Throw Stop once the clock would pass `at`.
    void stop_at(double at);
    // Let time pass without a wait (actions still run on the way).
    void advance_to(double target);
    // Let `seconds` pass, as a port read does: only a step of the clock
    // while no action and no stop is due, since a waiting loop may read a
    // port millions of times.
    void pass(double seconds) {
        double target = t_ + seconds;
        if (target < due_) t_ = target;
        else advance_to(target);
    }

private:
    void find_due();
    double reading() const { return t_ + offset_; }
    // A reading of the clock (seconds from midnight of the start day)
    // taken apart: the day it falls on, counted from the start day, that
    // day's midnight, the seconds after it and the tick counter. The last
    // one is kept, since the clock is read many times at one time.
    struct Split {
        double reading = std::numeric_limits<double>::quiet_NaN();
        double day = 0, midnight = 0, seconds = 0;
        uint32_t ticks = 0;
    };
    const Split& split(double reading) const;
    // The tick counter when the rehearsal's time line stands at `t`.
    uint32_t ticks_at(double t) const;
    // From the reading `now`, with the counter at `last`, how far the
    // reading moves to reach the start of the next tick (the end of the
    // day at the day's last tick).
    double to_next_tick(uint32_t last, double now) const;
    // Where wait_tick_change(last) leaves the time line from `t` while
    // nothing is due: the same arithmetic, without running anything.
    double quiet_change(uint32_t last, double t) const;

    long start_day_;  // the start date, in days from 1970-01-01
    // The date of the day last read (days from the start day), kept since
    // the clock is read several times a second and the date rarely changes.
    double read_day_ = std::numeric_limits<double>::quiet_NaN();
    int read_year_ = 0, read_month_ = 0, read_day_of_month_ = 0;
    mutable Split split_;  // the last reading taken apart
    double t_;
    double offset_ = 0;  // what the clock was set forward by, in all
    double stop_at_;
    double due_;  // the first action's time or the stop, whichever is first
    std::multimap<double, std::function<void()>> actions_;
};

// A line's control characters as \n, \r, \t or \xNN.
std::string escape(const std::string& text);

// One device on the emulated bus.
class BusDevice {
public:
    virtual ~BusDevice() = default;
    virtual bool claims(uint16_t port) const = 0;
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
};

// A read of an I/O port on the PC's bus takes about this long.
constexpr double Port_read_seconds = 1e-6;

// The I/O bus: unmapped addresses read 255 and writes vanish. With a
// virtual clock, every read lets Port_read_seconds pass on it, so a loop
// that reads a port lasts as long as it would on the PC.
class Bus : public Ports {
public:
    explicit Bus(VirtualClock* clock = nullptr) : clock_(clock) {}
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    void attach(BusDevice* device) { devices_.push_back(device); }
    void detach(BusDevice* device);

private:
    VirtualClock* clock_;
    std::vector<BusDevice*> devices_;
};

// The interface board at 896: a latch that reads back the last byte
// written, and the sensor input at 897 that the house sets.
class Board : public BusDevice {
public:
    explicit Board(Sink sink) : sink_(std::move(sink)) {}
    bool claims(uint16_t port) const override { return port == 896 || port == 897; }
    uint8_t in(uint16_t port) override { return port == 896 ? latch_ : sensors_; }
    void out(uint16_t port, uint8_t value) override;
    uint8_t latch() const { return latch_; }
    void set_latch(uint8_t v) { latch_ = v; }
    void set_sensors(uint8_t v) { sensors_ = v; }
    uint8_t sensors() const { return sensors_; }

private:
    Sink sink_;
    uint8_t latch_ = 0;
    uint8_t sensors_ = 255;
};

class Keys : public Keyboard {
public:
    bool poll(KeyPress& key) override;
    void press(const KeyPress& key) {
        queue_.push_back(key);
        may_have_keys_ = true;
    }

private:
    std::deque<KeyPress> queue_;
};

// Key names of the rehearsal scripts: F1..F10, shift-F10, up, down, left,
// right, alt-0..alt-9, alt-a..alt-z, ctrl-alt-1, shift-alt-1, enter, space,
// or one printable character. False for an unknown name.
bool parse_key(const std::string& name, KeyPress& key);

class NullConsole : public Console {
public:
    void present(const PageImage&) override { ++frames; }
    void invalidate() override {}
    long frames = 0;
};

// Serial lines that record each line ("COM1 text") to a sink.
class RecordedSerial : public SerialPorts {
public:
    explicit RecordedSerial(Sink sink) : sink_(std::move(sink)) {}
    std::unique_ptr<SerialLine> open(int n, std::string& error) override;
    bool com1_absent = false;
    bool com2_absent = false;
    // A line that has gone away after it was opened (its cable pulled, its
    // adapter unplugged): writes to it fail and nothing arrives, until it
    // is back. Index 1 is COM1, 2 is COM2.
    bool lost[3] = {false, false, false};

private:
    Sink sink_;
};

// Serial lines written as raw bytes to com1.out and com2.out.
class FileSerial : public SerialPorts {
public:
    explicit FileSerial(Files& files) : files_(files) {}
    std::unique_ptr<SerialLine> open(int n, std::string& error) override;
    static std::string file_name(int n) { return "com" + std::to_string(n) + ".out"; }

private:
    Files& files_;
};

class RecordedPrinter : public Printer {
public:
    explicit RecordedPrinter(Sink sink) : sink_(std::move(sink)) {}
    bool print(const std::string& line) override;
    bool absent = false;
    // Refuses every line (out of paper, jammed) until it is cleared.
    bool jammed = false;

private:
    Sink sink_;
};

// A printer whose paper is printer.out.
class FilePrinter : public Printer {
public:
    explicit FilePrinter(Files& files) : files_(files) {}
    bool print(const std::string& line) override { return files_.append(File_name, line); }
    static constexpr const char* File_name = "printer.out";

private:
    Files& files_;
};

// The disk of the simulated house: the files of a real directory (the
// working directory, where tests and rehearsals read them), passed through
// until the disk is told to fail.
//   full:     appends and replacements fail and write nothing (a missing
//             file is not created); deletes and reads still work.
//   readonly: every write and every delete fails; reads still work.
enum class DiskState { ok, full, readonly };

class Disk : public Files {
public:
    explicit Disk(Files& directory) : directory_(directory) {}
    void set_state(DiskState state) { state_ = state; }
    DiskState state() const { return state_; }

    bool append(const std::string& name, const std::string& bytes, bool durable) override;
    bool replace(const std::string& name, const std::string& bytes) override;
    bool remove(const std::string& name) override;
    int remove_matching(const std::string& prefix, const std::string& suffix) override;
    bool read(const std::string& name, std::string& bytes) override { return directory_.read(name, bytes); }
    bool read_start(const std::string& name, std::string& bytes, size_t limit) override {
        return directory_.read_start(name, bytes, limit);
    }
    FileFault last_fault() const override;
    // The simulated disk's own state: a rehearsal asks no real directory
    // once a cycle.
    bool directory_writable() override { return state_ != DiskState::readonly; }

private:
    Files& directory_;
    DiskState state_ = DiskState::ok;
};

class RecordedSpeaker : public Speaker {
public:
    explicit RecordedSpeaker(Sink sink) : sink_(std::move(sink)) {}
    void play(const std::string& tune) override { sink_("TUNE " + tune); }
    void beep(int hz, int ms) override { sink_("BEEP " + std::to_string(hz) + " " + std::to_string(ms)); }
    bool working() const override { return !absent; }
    // A machine without a speaker: the tunes are still recorded, as what
    // the house would have played.
    bool absent = false;

private:
    Sink sink_;
};

// The system log of the simulated house: every line kept, in order, for the
// tests to read (the transcript does not show them).
class RecordedSystemLog : public SystemLog {
public:
    struct Line {
        LogSeverity severity;
        std::string text;
    };
    void write(LogSeverity severity, const std::string& text) override { lines.push_back({severity, text}); }
    std::vector<Line> lines;
};

class RecordedShell : public Shell {
public:
    explicit RecordedShell(Sink sink) : sink_(std::move(sink)) {}
    int run(const std::string& command_line) override {
        sink_("SHELL " + command_line);
        return 0;
    }

private:
    Sink sink_;
};

}  // namespace sim
