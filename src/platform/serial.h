#pragma once
// Serial lines COM1 and COM2: 1200 baud, 8N1, no handshake, written only.
#include <memory>
#include <string>

class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Send bytes; false when the line failed them.
    virtual bool write(const std::string& bytes) = 0;
};

class SerialPorts {
public:
    virtual ~SerialPorts() = default;
    // Open COM1 (n = 1) or COM2 (n = 2). On failure returns null and sets
    // `error` to a line naming the device and the remedy.
    virtual std::unique_ptr<SerialLine> open(int n, std::string& error) = 0;
};
