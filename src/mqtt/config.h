#pragma once
// The bridge's settings, read from the environment at start-up:
// HOUSECTL_MQTT (mqtt://host[:port] or mqtts://host[:port]),
// HOUSECTL_MQTT_TOPIC, HOUSECTL_MQTT_CREDENTIALS, HOUSECTL_MQTT_CA and
// HOUSECTL_MQTT_DISCOVERY; without HOUSECTL_MQTT_CREDENTIALS, the login is
// the service manager's credential "mqtt" in $CREDENTIALS_DIRECTORY, when
// there is one.
#include <functional>
#include <optional>
#include <string>

namespace mqtt {

struct Config {
    bool tls = false;
    std::string host;
    int port = 0;
    std::string prefix = "housectl";
    // No user: the broker is reached without a login.
    std::string user;
    std::string password;
    // With TLS: the certificate authorities to trust; empty for the
    // system's own.
    std::string ca_file;
    // Its text as read at start-up.
    std::string ca_pem;
    bool discovery = false;
};

// The refusal of a HOUSECTL_MQTT_CA file `path` in which no certificate can
// be read.
std::string ca_unreadable(const std::string& path);

// A variable's value, or null when it is unset (std::getenv).
using Environment = std::function<const char*(const char*)>;

// False with `error` set (one line, naming the variable and the remedy,
// never a secret) for a setting that cannot be used. True otherwise, with
// `config` empty when HOUSECTL_MQTT is unset or empty: no bridge.
bool read_config(const Environment& env, std::optional<Config>& config, std::string& error);

// The parts of read_config, for the URL and the credentials file.
bool parse_url(const std::string& url, Config& config, std::string& error);
// The file holds the user name on its first line and the password on the
// second. It must be a regular file that neither its group nor others can
// read.
// `setting` names where the path came from in an error.
bool read_credentials(const std::string& path, Config& config, std::string& error,
                      const std::string& setting = "HOUSECTL_MQTT_CREDENTIALS");

}  // namespace mqtt
