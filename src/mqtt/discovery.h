#pragma once
// Which discovery documents a prefix may have left retained on the broker,
// remembered in the working directory, so that a later run can take back
// what it no longer announces (every one of them when discovery is off).
#include <string>
#include <vector>

#include "mqtt/outbox.h"

namespace mqtt {

// One discovery topic a line. Lines of other prefixes are kept as they are.
constexpr const char* Discovery_record_file = "mqtt-discovery.txt";

struct DiscoveryPlan {
    // The documents to announce, then an empty retained payload for each
    // document to take back.
    std::vector<Message> messages;
    // The record while they are on their way (what may still be retained),
    // and once the broker has acknowledged them all.
    std::string record;
    std::string settled_record;
};

// `wanted`: this run's documents of `prefix`. `old_record`: the record file
// as read, or nothing when there is none, in which case every document the
// bridge can announce is taken back unless wanted (a release before the
// record existed may have announced it).
DiscoveryPlan plan_discovery(const std::string& prefix, const std::vector<Message>& wanted,
                             const std::string* old_record);

}  // namespace mqtt
