#pragma once
// The bridge's own logic on its side of the link, as something that can be
// stepped: connecting and reconnecting with backoff, "online" and the
// discovery plan once per session, the count of dropped messages, the
// queue with a bounded number of messages in flight (those unacknowledged
// when a connection is lost go out again on the next one), the
// controller's heartbeat ("offline" while its signs of life have stopped),
// the goodbye, and with the remote clear on the subscription to the
// command topic on each connection, its messages handed to the gate.
// Nothing here waits: `step` does what is due and says
// when it next needs a step; the events of the link come through
// `on_event`. The bridge's thread steps it against the real link in real
// time, the simulated house against a simulated broker in virtual time.
//
// The controller's thread only uses the part under the mutex (the queue,
// the plan and the stop) and the heartbeat.
#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "mqtt/outbox.h"
#include "mqtt/remote_clear.h"
#include "platform/broker_link.h"
#include "platform/system_log.h"

namespace mqtt {

class Session {
public:
    static constexpr double First_backoff = 1, Longest_backoff = 10;
    static constexpr int Inflight_limit = 16;
    // How long the goodbye waits for the broker's acknowledgements.
    static constexpr double Goodbye_time = 1.5;
    static constexpr double Never = std::numeric_limits<double>::infinity();
    // A controller that has given no sign of life for this long has
    // stalled: the broker is told "offline" until the next one.
    static constexpr double Stall_time = 8;

    // `name` is the broker as the system log names it ("MQTT broker
    // host:port"); `backoff_divisor` shortens the backoff (tests only).
    // With `gate` (the remote clear on) the command topic is subscribed to
    // and its messages go to the gate, which the link's side alone uses.
    Session(BrokerLink& link, const std::string& prefix, const std::string& name, size_t capacity, SystemLog* log,
            double backoff_divisor = 1, RemoteClearGate* gate = nullptr);

    // The controller's side.
    void push(Message m);
    // The discovery documents and take-backs to send from now on; returns
    // the plan's generation.
    uint64_t set_plan(std::vector<Message> plan);
    // The newest plan the broker has acknowledged whole.
    uint64_t confirmed_generation() const { return confirmed_generation_; }
    bool connected() const { return session_; }
    void request_stop();
    // The controller's heartbeat: a sign of life at `now` (the link's
    // clock). True while the broker has the controller as stalled: the link
    // is to be woken, so that it hears the controller runs again.
    bool alive(double now);

    // The link's side.
    void on_event(const BrokerEvent& e);
    // Does what is due at `now`; the time the next step is due (Never: only
    // an event or a wake-up brings one).
    double step(double now);
    // After a stop: the goodbye is over (or there was none to say).
    bool finished() const { return phase_ == Phase::finished; }

private:
    enum class Phase { resting, connecting, connected, finished };
    enum class Sent { queued, dropped_count, other };
    struct InFlight {
        Sent kind;
        Message message;        // queued: the message itself
        uint64_t count = 0;     // dropped_count: the count it carries
        uint64_t sequence = 0;  // the order it was sent in
    };

    // The step of the connection's phase, without the gate's.
    double phase_step(double now);
    bool publish(const Message& m, Sent kind, uint64_t count = 0, int* mid = nullptr);
    bool send_plan();
    bool send_pending();
    void goodbye_step(double now);
    // The connection is gone: what was in flight goes back to be sent again.
    void connection_ended();
    void ended(double now);
    void finish();
    void rest(double now);
    void note_broker(const std::string& state);
    bool stalled_at(double now) const;
    // "offline" once the controller has stalled, "online" again once it
    // shows a sign of life.
    bool tell_stall(double now);
    // When the heartbeat is next looked at: Never while it has stopped (the
    // next one wakes the link) or before the first.
    double next_stall_look() const;

    BrokerLink& link_;
    std::string prefix_, name_;
    SystemLog* log_;
    RemoteClearGate* gate_;
    std::string command_topic_;
    double first_backoff_, longest_backoff_;

    // Shared with the controller's thread.
    mutable std::mutex mutex_;
    Outbox outbox_;
    bool stopping_ = false;
    std::vector<Message> plan_;
    uint64_t plan_generation_ = 0;
    std::atomic<uint64_t> confirmed_generation_{0};
    std::atomic<bool> session_{false};
    std::atomic<double> last_alive_{-1};     // -1: no sign of life yet
    std::atomic<bool> said_stalled_{false};  // what this connection's status says

    // The link's side's own.
    Phase phase_ = Phase::resting;
    double retry_at_ = 0, backoff_;
    double goodbye_end_ = Never;
    bool goodbye_ = false, offline_sent_ = false;
    bool had_session_ = false;  // in the current connection
    bool fresh_ = false;        // connected, "online" not yet sent
    std::map<int, InFlight> inflight_;
    uint64_t sequence_ = 0;
    uint64_t unreported_drops_ = 0;
    uint64_t sent_generation_ = 0, awaited_generation_ = 0;
    std::set<int> awaited_;  // ids of the plan's messages not yet acknowledged
    // What the system log was last told ("" before the first attempt).
    std::string broker_state_;
};

}  // namespace mqtt
