/*
 * Opens COM1 and COM2 as recorded lines or as output files. A recorded line gathers bytes until a
 * CR LF pair completes a text, then sends it to the sink under its tag; a file line appends each
 * write as it comes.
 */
#include "platform/sim/serial.h"

#include <utility>

namespace sim {
namespace {

class RecordedLine : public SerialLine {
public:
    // lost is kept as a reference, so a change in RecordedSerial reaches a line already open; that
    // object must outlive the line.
    RecordedLine(std::string tag, Sink sink, const bool& lost)
        : tag_(std::move(tag)), sink_(std::move(sink)), lost_(lost) {}
    bool write(const std::string& bytes) override {
        if (lost_) return false;
        // A line may span writes: "AB\r" then "\nC" records AB and keeps C waiting.
        pending_ += bytes;
        size_t end;
        while ((end = pending_.find("\r\n")) != std::string::npos) {
            sink_(tag_ + " " + escape(pending_.substr(0, end)));
            pending_.erase(0, end + 2);
        }
        return true;
    }

private:
    std::string tag_;
    Sink sink_;
    const bool& lost_;
    std::string pending_;
};

class FileLine : public SerialLine {
public:
    FileLine(Files& files, std::string name) : files_(files), name_(std::move(name)) {}
    bool write(const std::string& bytes) override { return files_.append(name_, bytes); }

private:
    Files& files_;
    std::string name_;
};

}  // namespace

std::unique_ptr<SerialLine> RecordedSerial::open(int n, std::string& error) {
    // Past this check n is 1 or 2, which keeps lost[n] within its array.
    if ((n == 1 && com1_absent) || (n == 2 && com2_absent) || n < 1 || n > 2) {
        error = "COM" + std::to_string(n) + " cannot be opened";
        return nullptr;
    }
    return std::make_unique<RecordedLine>("COM" + std::to_string(n), sink_, lost[n]);
}

std::unique_ptr<SerialLine> FileSerial::open(int n, std::string& error) {
    if (n < 1 || n > 2) {
        error = "no such serial line";
        return nullptr;
    }
    return std::make_unique<FileLine>(files_, file_name(n));
}

}  // namespace sim
