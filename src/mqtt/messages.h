#pragma once
// What the bridge publishes, as text: the payloads of the event, state and
// temperature topics, and the discovery documents of home-automation hubs.
#include <string>
#include <vector>

#include "mqtt/outbox.h"

struct Controller;

namespace mqtt {

// The topic names under a prefix.
std::string event_topic(const std::string& prefix);
std::string state_topic(const std::string& prefix);
std::string temperature_topic(const std::string& prefix);
std::string status_topic(const std::string& prefix);
std::string dropped_topic(const std::string& prefix);

// A JSON string literal of a text of the controller (code page 437).
std::string json_string(const std::string& text);

// {"time":"hh:mm:ss","date":"mm-dd-yyyy","text":"..."}
std::string event_json(const std::string& time, const std::string& date, const std::string& text);
// Armed, alarm level, the outputs that are on, door step, door and window
// loops given up, alarmed-event count and the eight sensors.
std::string state_json(const Controller& c);
// Both sets of averages in whole degrees F, and the set the screen shows.
std::string temperature_json(const Controller& c);

// The retained discovery documents: the alarm level, armed, the eight
// sensors and the eight temperatures, each reading the state or
// temperature topic under `prefix`.
std::vector<Message> discovery_messages(const std::string& prefix);

}  // namespace mqtt
