#pragma once
// The bridge's link over the real network: libmosquitto on a socket of its
// own, a wake-up through an eventfd, waits through poll. Built into the
// bridge's module only, with the MQTT and TLS libraries.
#include <functional>
#include <memory>
#include <string>

#include "platform/broker_link.h"

namespace posix {

// Null with `error` set when the client library refuses the settings.
std::unique_ptr<BrokerLink> make_mosquitto_link(const BrokerSettings& settings, std::string& error);
// Runs `start` with every signal blocked, so that a thread it starts takes
// none: they stay with the controller, whose waits they end.
void without_signals(const std::function<void()>& start);

}  // namespace posix
