/*
 * Plays the broker's side of the bridge's link by booking events on the virtual clock instead of
 * calling the listener directly. Every open or close changes the connection number, and an event
 * is told only if the number it was booked under still stands. Messages from either side pass
 * through one recording step, while wake-ups are booked apart and outlive a connection.
 */
#include "platform/sim/broker.h"

namespace sim {

void Broker::set_state(State state) {
    state_ = state;
    if (state == State::down && open_) {
        // Booked after close(), so it carries the new connection number; booked before, it would
        // be dropped as a late event of the old connection.
        close();
        // The link finds out at once.
        tell_later(clock_.elapsed(), {BrokerEvent::Kind::lost, 0, ""});
    }
}

void Broker::close() {
    open_ = false;
    ++connection_;
    subscribed_.clear();
}

void Broker::tell_later(double at, BrokerEvent e) {
    uint64_t connection = connection_;
    clock_.at(at, [this, connection, e] {
        if (connection == connection_) tell(e);
    });
}

bool Broker::connect(std::string& why) {
    if (open_) close();
    if (state_ == State::down) {
        why = "unreachable (Connection refused)";
        return false;
    }
    open_ = true;
    ++connection_;
    if (state_ == State::refusing) {
        tell_later(clock_.elapsed(), {BrokerEvent::Kind::refused, 0, "not authorised"});
        return true;
    }
    tell_later(clock_.elapsed(), {BrokerEvent::Kind::connected, 0, ""});
    return true;
}

bool Broker::publish(const std::string& topic, const std::string& payload, bool retain, int& mid) {
    if (!open_) return false;
    // Ids run from 1 to 65535 and then start over: 65535 % 65535 + 1 is 1, so 0 is never given
    // out.
    mid = last_mid_ = last_mid_ % 65535 + 1;
    take(topic, payload, retain);
    tell_later(clock_.elapsed() + slow_, {BrokerEvent::Kind::acknowledged, mid, ""});
    return true;
}

bool Broker::subscribe(const std::string& topic) {
    if (!open_) return false;
    subscribed_.insert(topic);
    if (auto kept = kept_.find(topic); kept != kept_.end()) hand_over(topic, kept->second, true);
    return true;
}

void Broker::publish_from_client(const std::string& topic, const std::string& payload, bool retained) {
    take(topic, payload, retained);
    if (retained && payload.empty()) kept_.erase(topic);
    else if (retained) kept_[topic] = payload;
    // To a subscription that stands the message goes at once, without the
    // flag (a take-back too, empty).
    if (open_ && subscribed_.count(topic)) hand_over(topic, payload, false);
}

void Broker::hand_over(const std::string& topic, const std::string& payload, bool retained) {
    BrokerEvent e{BrokerEvent::Kind::message, 0, ""};
    e.topic = topic;
    e.payload = payload;
    e.retained = retained;
    tell_later(clock_.elapsed(), std::move(e));
}

void Broker::disconnect() {
    if (open_) close();
}

void Broker::connection_broken() {
    if (!open_) return;
    close();
    if (state_ != State::down && !will_topic_.empty()) take(will_topic_, will_payload_, true);
}

void Broker::take(const std::string& topic, const std::string& payload, bool retain) {
    record_(std::string("MQTT ") + (retain ? "retained " : "") + escape(topic) + " " + escape(payload));
}

void Broker::book(double at) {
    // The earliest wake-up wins. With one booked for 10, a call for 12 changes nothing; a call for
    // 4 takes a new number, and the callback at 10 then finds its own outdated and does nothing.
    if (at >= wake_at_) return;
    wake_at_ = at;
    uint64_t booking = ++booking_;
    clock_.at(at, [this, booking] {
        if (booking != booking_) return;
        // Cleared before the listener runs, so that it can book its next wake-up from inside the
        // call.
        wake_at_ = std::numeric_limits<double>::infinity();
        tell({BrokerEvent::Kind::woken, 0, ""});
    });
}

}  // namespace sim
