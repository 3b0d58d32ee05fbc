// The health report as JSON.
#include "mqtt/health_message.h"

#include <nlohmann/json.hpp>

#include "health/health.h"

#include "mqtt/messages.h"
#include "state/controller.h"

namespace mqtt {

// Builds the health topic's name and its JSON payload from the controller's health state, passing
// device names through utf8() and each device's start time through timestamp(), so text and times
// match the bridge's other documents.
std::string health_topic(const std::string& prefix) { return prefix + "/health"; }

std::string health_json(const Controller& c) {
    Json devices = Json::object();
    for (const auto& [name, d] : c.health.devices)
        devices[utf8(name)] = {{"state", d.state}, {"since", timestamp(d.since)}};
    return json_text(
        {{"ts", timestamp(c.io.clock->now())}, {"faults", fault_count(c)}, {"devices", std::move(devices)}});
}

}  // namespace mqtt
