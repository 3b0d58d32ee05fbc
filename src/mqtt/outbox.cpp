#include "mqtt/outbox.h"

namespace mqtt {

void Outbox::push(Message m) {
    if (m.retain) newest_retained_[m.topic] = m.payload;
    while (queue_.size() >= capacity_) {
        const Message& oldest = queue_.front();
        if (oldest.retain) stale_.insert(oldest.topic);
        queue_.pop_front();
        ++dropped_;
    }
    queue_.push_back(std::move(m));
}

bool Outbox::pop(Message& m) {
    if (!queue_.empty()) {
        m = std::move(queue_.front());
        queue_.pop_front();
        // The newest form of its topic going out needs no second sending.
        if (m.retain && newest_retained_[m.topic] == m.payload) stale_.erase(m.topic);
        return true;
    }
    if (stale_.empty()) return false;
    auto topic = stale_.begin();
    m = Message{*topic, newest_retained_[*topic], true};
    stale_.erase(topic);
    return true;
}

void Outbox::put_back(Message m) {
    // It is the oldest message: when the queue filled up meanwhile, it is
    // the one that goes.
    if (queue_.size() >= capacity_) {
        if (m.retain) stale_.insert(m.topic);
        ++dropped_;
        return;
    }
    queue_.push_front(std::move(m));
}

uint64_t Outbox::take_dropped() {
    uint64_t n = dropped_;
    dropped_ = 0;
    return n;
}

}  // namespace mqtt
