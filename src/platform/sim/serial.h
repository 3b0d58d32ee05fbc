#pragma once
// The simulated serial lines: recorded, or written to files.
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/serial.h"
#include "platform/sim/recording.h"

namespace sim {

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

}  // namespace sim
