/*
 * Moves messages from the controller's thread to the broker through a state machine that one other
 * thread drives. The controller leaves messages, plans and the stop request under the mutex;
 * `step` picks them up and publishes, and `on_event` takes in what the link reports. Each
 * published message stays in `inflight_` under the link's id until it is acknowledged, and that
 * map limits the sending, feeds the queue again after a lost connection and tells the goodbye when
 * it is done. The mutex is released before a call to the link, so a slow link doesn't hold up the
 * controller.
 */
#include "mqtt/session.h"

#include <algorithm>

#include "mqtt/messages.h"

namespace mqtt {

// `backoff_` is initialised from `first_backoff_`, which must therefore stay declared before it. A
// divisor of 10 gives waits from 0.1 up to 1 second.
Session::Session(BrokerLink& link, const std::string& prefix, const std::string& name, size_t capacity, SystemLog* log,
                 double backoff_divisor, RemoteClearGate* gate)
    : link_(link),
      prefix_(prefix),
      name_(name),
      log_(log),
      gate_(gate),
      command_topic_(command_topic(prefix)),
      first_backoff_(First_backoff / backoff_divisor),
      longest_backoff_(Longest_backoff / backoff_divisor),
      outbox_(capacity),
      backoff_(first_backoff_) {}

void Session::push(Message m) {
    std::lock_guard<std::mutex> lock(mutex_);
    outbox_.push(std::move(m));
}

// The first plan gets generation 1, which leaves 0 to mean that none has been sent.
uint64_t Session::set_plan(std::vector<Message> plan) {
    std::lock_guard<std::mutex> lock(mutex_);
    plan_ = std::move(plan);
    return ++plan_generation_;
}

void Session::request_stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
}

// The time is stored before the flag is read, so a link woken by the answer already finds the new
// sign of life.
bool Session::alive(double now) {
    last_alive_ = now;
    return said_stalled_;
}

// The atomic is read once, so both tests see the same value. A last sign at 100 counts as stalled
// from 108 on.
bool Session::stalled_at(double now) const {
    double last = last_alive_;
    return last >= 0 && now - last >= Stall_time;
}

// The flag changes only after the publish was accepted; on false the caller drops the connection,
// and the next session states the status afresh.
bool Session::tell_stall(double now) {
    bool stalled = stalled_at(now);
    if (stalled == said_stalled_) return true;
    if (!publish({status_topic(prefix_), stalled ? "offline" : "online", true}, Sent::other)) return false;
    said_stalled_ = stalled;
    return true;
}

double Session::next_stall_look() const {
    double last = last_alive_;
    return said_stalled_ || last < 0 ? Never : last + Stall_time;
}

// One line when the broker's state changes, none while it stays.
void Session::note_broker(const std::string& state) {
    // The first "ok" after start-up is not logged, as there is no earlier trouble to end; a later
    // one quotes the trouble it ends.
    if (state == broker_state_) return;
    if (log_ && state == "ok" && !broker_state_.empty())
        log_->write(LogSeverity::notice, name_ + ": ok again (" + broker_state_ + ")");
    else if (log_ && state != "ok") log_->write(LogSeverity::warning, name_ + ": " + state);
    broker_state_ = state;
}

bool Session::publish(const Message& m, Sent kind, uint64_t count, int* mid) {
    int id = 0;
    if (!link_.publish(m.topic, m.payload, m.retain, id)) return false;
    // Only a queued message is kept whole, since the others are made anew from the plan, the
    // status or the count. `sequence_` records the order of sending, which the map, sorted by id,
    // need not show.
    inflight_[id] = InFlight{kind, kind == Sent::queued ? m : Message{}, count, ++sequence_};
    if (mid) *mid = id;
    return true;
}

// The discovery plan, whole, once per session and again when it changes.
bool Session::send_plan() {
    std::vector<Message> messages;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation = plan_generation_;
        if (generation == sent_generation_) return true;
        messages = plan_;
    }
    // Acknowledgements of an earlier plan's messages no longer confirm anything from here on.
    awaited_.clear();
    for (const Message& m : messages) {
        int mid = 0;
        if (!publish(m, Sent::other, 0, &mid)) return false;
        awaited_.insert(mid);
    }
    // Reached only when the whole plan was published; after a failure part-way the generation
    // still differs and all of it goes again.
    sent_generation_ = awaited_generation_ = generation;
    // An empty plan has no acknowledgement to wait for.
    if (awaited_.empty()) confirmed_generation_ = generation;
    return true;
}

// What the new session owes first, then the queue, while room in flight.
bool Session::send_pending() {
    if (fresh_) {
        // Listening before the hub hears that the controller is online.
        if (gate_ && !link_.subscribe(command_topic_)) return false;
        // A controller that has stalled meanwhile is not online.
        bool stalled = stalled_at(link_.now());
        if (!publish({status_topic(prefix_), stalled ? "offline" : "online", true}, Sent::other)) return false;
        said_stalled_ = stalled;
        fresh_ = false;
        // Makes any plan that has been set due again for this session.
        sent_generation_ = 0;
    }
    if (!send_plan()) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        unreported_drops_ += outbox_.take_dropped();
    }
    if (unreported_drops_ > 0) {
        if (!publish({dropped_topic(prefix_), std::to_string(unreported_drops_), false}, Sent::dropped_count,
                     unreported_drops_))
            return false;
        // The count now lives in its in-flight entry; `connection_ended` adds it back if no
        // acknowledgement came.
        unreported_drops_ = 0;
    }
    // The plan is not held to this limit but counts towards it: after a plan of 40 messages the
    // queue waits until fewer than 16 are unacknowledged.
    while (inflight_.size() < Inflight_limit) {
        Message m;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!outbox_.pop(m)) break;
        }
        if (!publish(m, Sent::queued)) {
            std::lock_guard<std::mutex> lock(mutex_);
            outbox_.put_back(std::move(m));
            return false;
        }
    }
    return true;
}

// With a divisor of 1, failures in a row wait 1, 2, 4, 8, then 10 seconds each time.
void Session::rest(double now) {
    phase_ = Phase::resting;
    retry_at_ = now + backoff_;
    backoff_ = std::min(backoff_ * 2, longest_backoff_);
}

void Session::connection_ended() {
    session_ = false;
    // Only a connection the broker accepted resets the backoff; refused attempts keep lengthening
    // it.
    if (had_session_) backoff_ = first_backoff_;
    had_session_ = false;
    fresh_ = false;
    // Back to the front of the queue in the order they were sent; the
    // plan and "online" go again with the next session anyway.
    std::vector<InFlight> back;
    for (auto& [mid, f] : inflight_) back.push_back(std::move(f));
    inflight_.clear();
    awaited_.clear();
    // Newest first, because each goes to the front: 7, 6, 5 put back leaves 5 to be sent first. If
    // the queue fills up on the way, the oldest are the ones dropped.
    std::sort(back.begin(), back.end(), [](const InFlight& a, const InFlight& b) { return a.sequence > b.sequence; });
    std::lock_guard<std::mutex> lock(mutex_);
    for (InFlight& f : back) {
        if (f.kind == Sent::queued) outbox_.put_back(std::move(f.message));
        if (f.kind == Sent::dropped_count) unreported_drops_ += f.count;
    }
}

void Session::on_event(const BrokerEvent& e) {
    using Kind = BrokerEvent::Kind;
    switch (e.kind) {
        case Kind::connected:
            if (phase_ != Phase::connecting) return;
            phase_ = Phase::connected;
            fresh_ = true;
            had_session_ = true;
            session_ = true;
            note_broker("ok");
            return;
        case Kind::refused:
            if (phase_ != Phase::connecting) return;
            note_broker(e.why);
            // `ended` leaves the connecting phase, so a loss reported for this same connection
            // afterwards is ignored.
            link_.disconnect();
            connection_ended();
            ended(link_.now());
            return;
        case Kind::lost:
            if (phase_ != Phase::connecting && phase_ != Phase::connected) return;
            // A connection that ended before the broker answered (the TLS
            // handshake comes after the connection is made).
            if (phase_ == Phase::connecting && !e.why.empty()) note_broker(e.why);
            connection_ended();
            ended(link_.now());
            return;
        case Kind::acknowledged:
            inflight_.erase(e.mid);
            // `erase` gives 0 for an id outside the plan, so only the plan's last outstanding
            // acknowledgement confirms it.
            if (awaited_.erase(e.mid) && awaited_.empty()) confirmed_generation_ = awaited_generation_;
            return;
        case Kind::woken: return;
        case Kind::message:
            if (gate_ && e.topic == command_topic_) gate_->take(e.payload, e.retained, link_.now());
            return;
        case Kind::subscription_refused:
            if (log_)
                log_->write(LogSeverity::warning,
                            name_ + ": the subscription to " + e.topic + " is refused, so no remote clear can come");
            return;
    }
}

// After a connection has ended: the next attempt after the backoff, or,
// saying goodbye, the end.
void Session::ended(double now) {
    if (goodbye_) phase_ = Phase::finished;
    else rest(now);
}

void Session::finish() {
    if (phase_ == Phase::connecting || phase_ == Phase::connected) link_.disconnect();
    session_ = false;
    phase_ = Phase::finished;
}

// The end while connected: what is queued, then "offline", each
// acknowledged or the time is up, then the disconnection.
void Session::goodbye_step(double now) {
    if (now >= goodbye_end_) return finish();
    bool queue_empty, plan_due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_empty = outbox_.empty();
        plan_due = plan_generation_ != sent_generation_;
    }
    // A connection just made still owes its subscription, status and plan, even with an empty
    // queue.
    if (!queue_empty || fresh_ || plan_due) {
        if (!send_pending()) return finish();
        std::lock_guard<std::mutex> lock(mutex_);
        if (!outbox_.empty()) return;  // room in flight comes with the acknowledgements
    }
    // Sent after the queue has run dry, so that "offline" is the last status the broker gets; the
    // flag keeps later steps from repeating it.
    if (!offline_sent_) {
        if (!publish({status_topic(prefix_), "offline", true}, Sent::other)) return finish();
        offline_sent_ = true;
    }
    if (inflight_.empty()) finish();
}

double Session::step(double now) {
    double next = phase_step(now);
    if (!gate_ || phase_ == Phase::finished) return next;
    return std::min(next, gate_->step(now));
}

double Session::phase_step(double now) {
    if (!goodbye_) {
        std::lock_guard<std::mutex> lock(mutex_);
        goodbye_ = stopping_;
    }
    if (goodbye_ && phase_ != Phase::finished) {
        // Without an accepted connection there is nobody to say goodbye to, and what is queued
        // stays unsent.
        if (phase_ != Phase::connected) {
            finish();
        } else {
            // Set on the first goodbye step only, so later steps don't extend it: a stop seen at
            // 20 ends by 21.5.
            if (goodbye_end_ == Never) goodbye_end_ = now + Goodbye_time;
            goodbye_step(now);
        }
        return phase_ == Phase::finished ? Never : goodbye_end_;
    }
    switch (phase_) {
        case Phase::resting: {
            if (now < retry_at_) return retry_at_;
            std::string why;
            if (!link_.connect(why)) {
                note_broker(why);
                rest(now);
                return retry_at_;
            }
            phase_ = Phase::connecting;
            // The attempt has only begun; its outcome arrives through `on_event`.
            return Never;
        }
        case Phase::connected:
            // A failed send ends the connection here, and the phase becomes resting before any
            // event about the loss is handled.
            if (!send_pending() || !tell_stall(now)) {
                link_.disconnect();
                connection_ended();
                rest(now);
                return retry_at_;
            }
            return next_stall_look();
        case Phase::connecting:
        case Phase::finished: return Never;
    }
    return Never;
}

}  // namespace mqtt
