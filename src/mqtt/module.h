#pragma once
// The MQTT bridge as a module of its own that housectl loads at start-up
// only when HOUSECTL_MQTT is set: the MQTT client library and the TLS
// libraries under it are mapped into the controller only when it publishes.
#include <memory>
#include <string>

#include "health/publisher.h"
#include "mqtt/config.h"
#include "platform/files.h"
#include "platform/remote_clear.h"
#include "platform/system_log.h"

namespace mqtt {

// The module's one entry point: the bridge started from `config`, keeping
// its discovery record in `files`, telling `log` (when given) of the broker
// and, with the remote clear's code in `config`, asking `remote` for the
// clears; or null with `error` set. The caller owns what it returns;
// `remote` must outlive it (and its thread).
using StartFunction = Publisher* (*)(const Config& config, std::string& error, Files& files, SystemLog* log,
                                     RemoteClear* remote);
constexpr const char* Start_symbol = "housectl_mqtt_start";
constexpr const char* Module_name = "housectl-mqtt.so";

// Where the module of the housectl in `program_dir` (ending in "/", or
// empty when unknown) is: beside the program (the build tree), in its
// private library directory beside the one the program is installed in, or
// in the one it was built for; empty when it is nowhere.
std::string find_module(const std::string& program_dir);
// The module at `path` loaded and its bridge started; null with `error`
// naming what is missing.
std::unique_ptr<Publisher> load_bridge(const std::string& path, const Config& config, std::string& error, Files& files,
                                       SystemLog* log, RemoteClear* remote);

}  // namespace mqtt
