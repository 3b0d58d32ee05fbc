#pragma once
// The bridge's settings, read from the environment at start-up:
// HOUSECTL_MQTT (mqtt://host[:port] or mqtts://host[:port]),
// HOUSECTL_MQTT_TOPIC, HOUSECTL_MQTT_CREDENTIALS, HOUSECTL_MQTT_CA,
// HOUSECTL_MQTT_DISCOVERY and HOUSECTL_MQTT_REMOTE_CLEAR; without
// HOUSECTL_MQTT_CREDENTIALS, the login is the service manager's credential
// "mqtt" in $CREDENTIALS_DIRECTORY, when there is one, and without
// HOUSECTL_MQTT_REMOTE_CLEAR the code its credential "mqtt-remote-clear".
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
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
    // The remote clear's code: empty while it is off (the bridge then
    // subscribes to nothing). Never logged, shown or published.
    std::string remote_clear_code;
};

// The service manager's credentials the settings take when no file is
// named.
constexpr const char* Login_credential = "mqtt";
constexpr const char* Remote_clear_credential = "mqtt-remote-clear";
// A code is 4 to 64 characters (bytes at most) on one line.
constexpr size_t Remote_code_shortest = 4, Remote_code_longest = 64;

// The refusal of a HOUSECTL_MQTT_CA file `path` in which no certificate can
// be read.
std::string ca_unreadable(const std::string& path);

// A variable's value, or null when it is unset (std::getenv).
using Environment = std::function<const char*(const char*)>;

// False with `error` set (one line, naming the variable and the remedy,
// never a secret) for a setting that cannot be used. True otherwise, with
// `config` empty when HOUSECTL_MQTT is unset or empty: no bridge. `owner`:
// the user housectl runs as, who may own the files of secrets (as root
// may).
bool read_config(const Environment& env, std::optional<Config>& config, std::string& error, uid_t owner = ::geteuid());

// The parts of read_config, for the URL and the credentials file.
bool parse_url(const std::string& url, Config& config, std::string& error);
// The file holds the user name on its first line and the password on the
// second. It must be a regular file of root or of `owner` that neither its
// group nor others can read.
// `setting` names where the path came from in an error.
bool read_credentials(const std::string& path, Config& config, std::string& error,
                      const std::string& setting = "HOUSECTL_MQTT_CREDENTIALS", uid_t owner = ::geteuid());
// A remote clear's code as its file or a scenario gives it: false for one
// that cannot be used, with `problem` saying what is wrong with it ("is
// shorter than 4 characters"; never the code itself).
bool check_remote_code(const std::string& code, std::string& problem);

}  // namespace mqtt
