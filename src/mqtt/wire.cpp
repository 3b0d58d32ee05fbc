// The bridge on the real network: the settings checked, the link over
// libmosquitto made, the thread started. Built into the bridge's module
// (and the tests of the real wire), not into the simulated house.
#include "mqtt/bridge.h"
#include "mqtt/certificates.h"
#include "mqtt/messages.h"
#include "platform/posix/mosquitto_link.h"

namespace mqtt {

std::unique_ptr<Bridge> Bridge::start(const Config& config, std::string& error, Files& files, size_t capacity,
                                      SystemLog* log, double backoff_divisor, RemoteClear* remote) {
    // The settings read the CA file; it is parsed here, where the TLS
    // libraries are.
    if (!config.ca_pem.empty() && readable_certificates(config.ca_pem) == 0) {
        error = ca_unreadable(config.ca_file);
        return nullptr;
    }
    BrokerSettings s;
    s.host = config.host;
    s.port = config.port;
    s.tls = config.tls;
    s.ca_file = config.ca_file;
    s.user = config.user;
    s.password = config.password;
    s.will_topic = status_topic(config.prefix);
    s.will_payload = "offline";
    std::unique_ptr<BrokerLink> link = posix::make_mosquitto_link(s, error);
    if (!link) return nullptr;
    std::unique_ptr<Bridge> bridge;
    posix::without_signals(
        [&] { bridge = threaded(config, std::move(link), files, capacity, log, backoff_divisor, remote); });
    return bridge;
}

}  // namespace mqtt
