#pragma once
// The MQTT bridge: publishes what the controller logs, its state and its
// temperatures to a broker. It subscribes to nothing, so nobody can command
// the house through it, unless the owner has turned the remote clear on:
// then it subscribes to one command topic, whose messages a gate judges on
// the bridge's side (mqtt/remote_clear.h), and a clear with the right code
// is handed to the controller (RemoteClear), which presses F9 with it at its
// next boundary.
//
// The control cycle only hands messages to a bounded queue; the bridge's
// session (mqtt/session.h) connects, reconnects with backoff and publishes
// from it over a link to the broker. In housectl a thread of the bridge's
// own steps the session against the real network; in the simulated house
// the same session is stepped by the virtual clock against a simulated
// broker. A broker that is away costs the controller nothing: the queue
// keeps the newest messages, and the count of those dropped is published
// once the link is back.
//
// With discovery on it announces the house's entities to a hub once the
// first temperatures show which places are measured, and again when a
// place is measured for the first time; the discovery documents it no
// longer announces (all of them with discovery off) are taken back. What
// may be left on the broker is remembered in the working directory.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "health/publisher.h"
#include "mqtt/alarm_entity.h"
#include "mqtt/config.h"
#include "mqtt/messages.h"
#include "mqtt/outbox.h"
#include "platform/broker_link.h"
#include "platform/remote_clear.h"
#include "platform/system_log.h"

class Files;

namespace mqtt {

class Bridge : public Publisher {
public:
    static constexpr size_t Default_capacity = 1000;

    // On the real network: the client set up from `config` and the
    // bridge's thread started; null with `error` set when the client
    // library refuses the settings. Connecting is the thread's business: a
    // broker that is down is no error. The discovery record is kept in
    // `files`, which only the controller's thread uses. It is told to `log`
    // (when given) once when the broker cannot be reached or refuses, with
    // the reason, and once when it is back. `backoff_divisor` shortens the
    // waits between attempts (a test's, against a broker it restarts).
    // With `remote` (which outlives the bridge's thread) and a code in
    // `config`, the remote clear is on and asks `remote` for the clears.
    // (Built into the bridge's module with the client library.)
    static std::unique_ptr<Bridge> start(const Config& config, std::string& error, Files& files,
                                         size_t capacity = Default_capacity, SystemLog* log = nullptr,
                                         double backoff_divisor = 1, RemoteClear* remote = nullptr);
    // The same over `link`, which the thread waits on.
    static std::unique_ptr<Bridge> threaded(const Config& config, std::unique_ptr<BrokerLink> link, Files& files,
                                            size_t capacity, SystemLog* log, double backoff_divisor = 1,
                                            RemoteClear* remote = nullptr);
    // With no thread: each event `link` tells (it outlives the bridge) is
    // followed by a step, and the session's waits are booked on the link.
    static std::unique_ptr<Bridge> stepped(const Config& config, BrokerLink& link, Files& files,
                                           SystemLog* log = nullptr, size_t capacity = Default_capacity,
                                           RemoteClear* remote = nullptr);
    // Threaded: sends what is still queued and "offline" while the broker is
    // there, and says goodbye; waits a few seconds at most. Stepped: gone
    // where it stands (a power cut) unless goodbye() has finished.
    ~Bridge() override;
    // Stepped: the goodbye begun; the link's time brings the rest, until
    // finished().
    void goodbye();
    bool finished() const;

    void event_logged(const std::string& time, const std::string& date, const Event& event) override;
    // The state, when it differs from the last one handed over.
    void cycle_ended(const Controller& c) override;
    void temperatures_read(const Controller& c) override;
    // The health report, retained.
    void health_changed(const Controller& c) override;
    // The controller's sign of life: the session tells the broker when they
    // stop and when they come again.
    void alive() override;

    // Into the queue; never waits for the broker.
    void send(Message m);
    // The broker has accepted the connection and it still stands.
    bool connected() const;

    struct Network;

private:
    Bridge(const Config& config, std::shared_ptr<Network> network, Files& files);
    // Stepped: one step, and the next booked.
    void drive();
    // The record written, and `docs` and the take-backs handed to the thread.
    void announce(const std::vector<Message>& docs);
    // The record cut down to what is announced, once the broker has it all.
    void settle_record();

    std::shared_ptr<Network> network_;
    std::thread thread_;  // threaded only
    std::string prefix_;
    bool discovery_;
    AlarmPanel panel_;  // how the house's alarm is announced
    Files& files_;
    std::optional<State> last_state_;  // as last handed over

    // The discovery record as last written (or read), and as it will be.
    bool record_known_ = false;
    std::string record_;
    std::string settled_record_;
    uint64_t generation_ = 0;  // of the last announcement; 0 before any
    bool settled_ = true;
    bool announced_ = false;
    Places places_;  // the temperatures announced
};

}  // namespace mqtt
