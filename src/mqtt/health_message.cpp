// The health report as JSON.
#include "mqtt/health_message.h"

#include "health/health.h"

#include "mqtt/messages.h"
#include "state/controller.h"

namespace mqtt {

std::string health_topic(const std::string& prefix) { return prefix + "/health"; }

std::string health_json(const Controller& c) {
    std::string json = "{\"ts\":" + json_string(timestamp(c.io.clock->now())) +
                       ",\"faults\":" + std::to_string(fault_count(c)) + ",\"devices\":{";
    bool first = true;
    for (const auto& [name, d] : c.health.devices) {
        json += (first ? "" : ",") + json_string(name) + ":{\"state\":" + json_string(d.state) +
                ",\"since\":" + json_string(timestamp(d.since)) + "}";
        first = false;
    }
    return json + "}}";
}

}  // namespace mqtt
