#pragma once
// The health report's topic and payload: every device and file the
// controller watches, its state and since when.
#include <string>

#include "platform/clock.h"

struct Controller;

namespace mqtt {

std::string health_topic(const std::string& prefix);
// {"ts":"...","faults":1,"devices":{"COM2":{"state":"missing","since":"..."},...}}
std::string health_json(const Controller& c);
// A local clock reading as ISO 8601 with its offset from UTC
// ("2026-12-26T20:02:03+01:00"), in the machine's time zone.
std::string iso_time(const ClockReading& r);

}  // namespace mqtt
