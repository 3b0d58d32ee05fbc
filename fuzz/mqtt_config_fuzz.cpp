// The MQTT bridge's broker URL (HOUSECTL_MQTT) and the JSON text of logged
// events: any bytes. An accepted URL has a host and a port 1..65535 and never
// a login; a refusal is one line with no control byte; a JSON string is closed, escaped and free
// of raw control bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mqtt/config.h"
#include "mqtt/messages.h"

namespace {

void check_json_string(const std::string& j) {
    if (j.size() < 2 || j.front() != '"' || j.back() != '"') std::abort();
    for (size_t i = 1; i + 1 < j.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(j[i]);
        if (ch < 0x20 || ch == 0x7F) std::abort();
        if (ch == '"') std::abort();
        if (ch == '\\') {
            ++i;
            if (i + 1 >= j.size()) std::abort();
            char e = j[i];
            if (e == 'u') i += 4;
            else if (e != '"' && e != '\\') std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    mqtt::Config c;
    std::string error;
    if (mqtt::parse_url(text, c, error)) {
        if (c.host.empty() || c.port < 1 || c.port > 65535) std::abort();
        if (text.find('@') != std::string::npos) std::abort();
    } else {
        if (error.empty()) std::abort();
        for (unsigned char ch : error)
            if (ch < 0x20 || ch == 0x7F) std::abort();
    }
    check_json_string(mqtt::json_string(text));
    return 0;
}
