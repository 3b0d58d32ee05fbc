#pragma once
// The messages waiting for the broker: a bounded queue that never makes
// its writer wait. When it is full the oldest message goes, and is counted;
// a retained message that goes that way is sent again, in its newest form,
// once the queue has run dry, so the broker's retained value is never left
// behind by a drop.
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>

namespace mqtt {

struct Message {
    std::string topic;
    std::string payload;
    bool retain = false;
};

class Outbox {
public:
    explicit Outbox(size_t capacity) : capacity_(capacity ? capacity : 1) {}

    void push(Message m);
    // The next message to send: the oldest queued one, then the newest
    // form of each retained topic that lost a message. False when none.
    bool pop(Message& m);
    // A message that could not be sent after all goes back to the front.
    void put_back(Message m);
    bool empty() const { return queue_.empty() && stale_.empty(); }
    size_t size() const { return queue_.size(); }
    // Messages dropped since the last call.
    uint64_t take_dropped();
    uint64_t dropped() const { return dropped_; }

private:
    size_t capacity_;
    std::deque<Message> queue_;
    std::map<std::string, std::string> newest_retained_;
    std::set<std::string> stale_;
    uint64_t dropped_ = 0;
};

}  // namespace mqtt
