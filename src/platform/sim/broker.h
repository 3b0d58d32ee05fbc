#pragma once
// The network and the MQTT broker at its end, as the bridge's link sees
// them, in virtual time. The broker is up, down (connections fail and an
// open one drops) or refusing (connections are refused as not authorised);
// each message it takes is recorded ("MQTT topic payload", "MQTT retained
// topic payload") at the moment it takes it, and acknowledged `slow`
// seconds later. A connection that breaks without a goodbye (a power cut)
// makes it publish the last will. Another client (the hub) may publish
// too: the broker takes its message, keeps it when it is retained, and
// hands it to the bridge's connection when that is subscribed to its topic
// (a message kept is handed over as retained when the subscription is
// made, as a real broker does).
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "platform/broker_link.h"
#include "platform/sim/recording.h"
#include "platform/sim/virtual_clock.h"

namespace sim {

class Broker : public BrokerLink {
public:
    enum class State { up, down, refusing };
    Broker(VirtualClock& clock, Sink record) : clock_(clock), record_(std::move(record)) {}

    void set_state(State state);
    State state() const { return state_; }
    // Each message is acknowledged this many seconds after it is taken.
    void set_slow(double seconds) { slow_ = seconds; }
    // The last will of the connections to come.
    void set_will(const std::string& topic, const std::string& payload) {
        will_topic_ = topic;
        will_payload_ = payload;
    }
    // The client is gone without a goodbye (its house lost its power).
    void connection_broken();
    // Another client publishes `payload` on `topic` now (retained: kept for
    // the subscriptions to come; an empty payload takes back what is kept).
    void publish_from_client(const std::string& topic, const std::string& payload, bool retained);
    // The topics the bridge's connection is subscribed to.
    const std::set<std::string>& subscriptions() const { return subscribed_; }

    void listen(Listener listener) override { listener_ = std::move(listener); }
    bool connect(std::string& why) override;
    bool publish(const std::string& topic, const std::string& payload, bool retain, int& mid) override;
    bool subscribe(const std::string& topic) override;
    void disconnect() override;
    double now() override { return clock_.elapsed(); }
    void wait(double seconds) override { book(clock_.elapsed() + seconds); }
    void wake() override { book(clock_.elapsed()); }

private:
    void take(const std::string& topic, const std::string& payload, bool retain);
    // `e` told at `at`, if the connection of now still stands then.
    void tell_later(double at, BrokerEvent e);
    // A message of `topic` handed to the bridge's connection now.
    void hand_over(const std::string& topic, const std::string& payload, bool retained);
    void tell(const BrokerEvent& e) {
        if (listener_) listener_(e);
    }
    void close();
    void book(double at);

    VirtualClock& clock_;
    Sink record_;
    Listener listener_;
    State state_ = State::up;
    double slow_ = 0;
    std::string will_topic_, will_payload_;
    bool open_ = false;
    uint64_t connection_ = 0;  // counts the connections, so that a late event of an old one is not told
    int last_mid_ = 0;
    std::set<std::string> subscribed_;         // by the connection that stands
    std::map<std::string, std::string> kept_;  // the other clients' retained messages
    // The one wake-up booked, and its number.
    double wake_at_ = std::numeric_limits<double>::infinity();
    uint64_t booking_ = 0;
};

}  // namespace sim
