#pragma once
// What the simulated devices record: lines for the transcript.
#include <functional>
#include <string>

namespace sim {

// Where recorded lines go: the tag and its text ("COM1 text").
using Sink = std::function<void(const std::string& line)>;

// A line's control characters as \n, \r, \t or \xNN.
std::string escape(const std::string& text);

}  // namespace sim
