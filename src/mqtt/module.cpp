// The module's entry point, built into housectl-mqtt.so with the bridge and
// the MQTT client library.
#include "health/publisher.h"
#include "mqtt/bridge.h"
#include "mqtt/module.h"

extern "C" Publisher* housectl_mqtt_start(const mqtt::Config& config, std::string& error, Files& files, SystemLog* log,
                                          RemoteClear* remote) {
    return mqtt::Bridge::start(config, error, files, mqtt::Bridge::Default_capacity, log, 1, remote).release();
}

// Checked against the loader's type.
[[maybe_unused]] static const mqtt::StartFunction Entry_point = housectl_mqtt_start;
