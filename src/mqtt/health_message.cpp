// The health report as JSON.
#include "mqtt/health_message.h"

#include <ctime>

#include "core/controller.h"
#include "mqtt/messages.h"

namespace mqtt {

std::string health_topic(const std::string& prefix) { return prefix + "/health"; }

std::string iso_time(const ClockReading& r) {
    std::tm local{};
    local.tm_year = r.year - 1900;
    local.tm_mon = r.month - 1;
    local.tm_mday = r.day;
    local.tm_hour = r.hour;
    local.tm_min = r.minute;
    local.tm_sec = r.second;
    local.tm_isdst = -1;  // the zone's own rule for that moment
    std::time_t t = std::mktime(&local);
    char text[40], offset[8];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(offset, sizeof offset, "%z", &local);  // +hhmm
    std::string zone = offset;
    if (t == static_cast<std::time_t>(-1) || zone.size() != 5) return text;
    return std::string(text) + zone.substr(0, 3) + ":" + zone.substr(3);
}

std::string health_json(const Controller& c) {
    std::string json = "{\"ts\":" + json_string(iso_time(c.io.clock->now())) +
                       ",\"faults\":" + std::to_string(fault_count(c)) + ",\"devices\":{";
    bool first = true;
    for (const auto& [name, d] : c.health.devices) {
        json += (first ? "" : ",") + json_string(name) + ":{\"state\":" + json_string(d.state) +
                ",\"since\":" + json_string(iso_time(d.since)) + "}";
        first = false;
    }
    return json + "}}";
}

}  // namespace mqtt
