// The remote clear's command topic: any bytes, retained or not, at any
// moment. Only a clear with the right code asks for the clear; nothing the
// gate says ever holds the code; a message is never both a clear and
// refused for its form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mqtt/remote_clear.h"
#include "platform/sim/system_log.h"

namespace {

const std::string Code = "2468";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte: retained or not, and how far the clock has moved.
    const bool retained = data[0] & 1;
    const double now = data[0] >> 1;
    const std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);

    std::optional<std::string> code;
    const bool clear = mqtt::parse_clear(payload, code);
    if (!clear && code) std::abort();  // no code out of what is no clear
    if (code && mqtt::same_code(*code, Code) != (*code == Code)) std::abort();

    RemoteClear remote;
    sim::RecordedSystemLog log;
    mqtt::RemoteClearGate gate(Code, remote, &log);
    gate.take(payload, retained, now);
    const bool asked = remote.take();
    const bool right = !retained && payload.size() <= mqtt::Command_limit && clear && code && *code == Code;
    if (asked != right) std::abort();
    gate.step(now + 3600);
    for (const auto& line : log.lines)
        if (line.text.find(Code) != std::string::npos) std::abort();
    return 0;
}
