#pragma once
// The bridge's connection to an MQTT broker: connect, publish with a
// message id, subscribe, and the events that come back (connection made,
// refused or lost, a message acknowledged, a message of a topic subscribed
// to, a subscription refused), told to a listener. The bridge's thread
// waits on the link, bounded by time, and another thread may wake it; a
// simulated link delivers its events as its virtual time comes instead, and
// a wait there only books a wake-up.
#include <functional>
#include <string>

struct BrokerSettings {
    std::string host;
    int port = 0;
    bool tls = false;
    std::string ca_file;         // with TLS: empty for the system's certificates
    std::string user, password;  // no user: no login
    // A client gone without closing its connection (hung, its machine off
    // or cut off) is given up by the broker after one and a half
    // keepalives, 30 s, and its last will published.
    int keepalive_seconds = 20;
    // The last will, retained: what the broker publishes when the
    // connection breaks without a goodbye.
    std::string will_topic, will_payload;
};

struct BrokerEvent {
    enum class Kind { connected, refused, lost, acknowledged, woken, message, subscription_refused };
    Kind kind = Kind::woken;
    int mid = 0;      // acknowledged: the message's id
    std::string why;  // refused, lost: the reason, when one is known
    // message: what another client published, as it came (retained: sent
    // because the broker kept it, not because it was just published);
    // subscription_refused: its topic.
    std::string topic{}, payload{};
    bool retained = false;
};

class BrokerLink {
public:
    using Listener = std::function<void(const BrokerEvent&)>;
    virtual ~BrokerLink() = default;
    virtual void listen(Listener listener) = 0;
    // A connection begun; false with `why` when it could not even begin
    // (unreachable). Whether the broker takes it comes as an event.
    virtual bool connect(std::string& why) = 0;
    // Handed to the connection with its id, acknowledged later by an event;
    // false when there is no connection to take it.
    virtual bool publish(const std::string& topic, const std::string& payload, bool retain, int& mid) = 0;
    // The messages of `topic` (no wildcards) told from now on, for this
    // connection alone; false when there is no connection to take it.
    virtual bool subscribe(const std::string& topic) = 0;
    // The goodbye: the connection closed, the last will not sent.
    virtual void disconnect() = 0;
    // Seconds on the link's own clock.
    virtual double now() = 0;
    // Until an event has been told, a wake-up came or `seconds` passed
    // (then a `woken` event); a simulated link returns at once and tells
    // `woken` when its time comes.
    virtual void wait(double seconds) = 0;
    // From any thread: the wait ends early, with a `woken` event.
    virtual void wake() = 0;
};
