#pragma once
// The health report's topic and payload: every device and file the
// controller watches, its state and since when.
#include <string>

struct Controller;

namespace mqtt {

std::string health_topic(const std::string& prefix);
// {"ts":"...","faults":1,"devices":{"COM2":{"state":"missing","since":"..."},...}}:
// the devices and files in a fault counted, every one watched named.
std::string health_json(const Controller& c);

}  // namespace mqtt
