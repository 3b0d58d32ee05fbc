// The MQTT bridge's broker URL (HOUSECTL_MQTT) and the JSON text of logged
// events: any bytes. An accepted URL has a host and a port 1..65535 and never
// a login; a refusal is one line with no control byte; an event's document
// is valid JSON whose text reads back as the text sent, in UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "mqtt/config.h"
#include "mqtt/messages.h"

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
    Event event;
    event.text = text;
    nlohmann::json doc = nlohmann::json::parse(mqtt::event_json("12:00:00", "01-15-2025", event), nullptr, false);
    if (doc.is_discarded() || !doc["text"].is_string() || doc["text"] != mqtt::utf8(text)) std::abort();
    return 0;
}
