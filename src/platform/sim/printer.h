#pragma once
// The simulated printer: recorded, or written to a file.
#include <string>

#include "platform/files.h"
#include "platform/printer.h"
#include "platform/sim/recording.h"

namespace sim {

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

}  // namespace sim
