#pragma once
// The MQTT bridge: publishes what the controller logs, its state and its
// temperatures to a broker, and subscribes to nothing, so nobody can
// command the house through it.
//
// The control cycle only hands messages to a bounded queue; a thread of the
// bridge's own connects, reconnects with backoff and publishes from it. A
// broker that is away costs the controller nothing: the queue keeps the
// newest messages, and the count of those dropped is published once the
// link is back.
#include <memory>
#include <string>
#include <thread>

#include "core/publisher.h"
#include "platform/system_log.h"
#include "mqtt/config.h"
#include "mqtt/outbox.h"

namespace mqtt {

class Bridge : public Publisher {
public:
    static constexpr size_t Default_capacity = 1000;

    // The client set up from `config` and its thread started; null with
    // `error` set when the client library refuses the settings. Connecting
    // is the thread's business: a broker that is down is no error. It is
    // told to `log` (when given) once when the broker cannot be reached or
    // refuses, with the reason, and once when it is back.
    static std::unique_ptr<Bridge> start(const Config& config, std::string& error,
                                         size_t capacity = Default_capacity, SystemLog* log = nullptr);
    // Sends what is still queued and "offline" while the broker is there,
    // and says goodbye; waits a few seconds at most.
    ~Bridge() override;

    void event_logged(const std::string& time, const std::string& date, const std::string& text) override;
    // The state, when it differs from the last one handed over.
    void cycle_ended(const Controller& c) override;
    void temperatures_read(const Controller& c) override;
    // The health report, retained.
    void health_changed(const Controller& c) override;

    // Into the queue; never waits for the broker.
    void send(Message m);
    // The broker has accepted the connection and it still stands.
    bool connected() const;

    struct Link;

private:
    explicit Bridge(std::shared_ptr<Link> link);
    std::shared_ptr<Link> link_;
    std::thread thread_;
    std::string prefix_;
    std::string last_state_;
};

}  // namespace mqtt
