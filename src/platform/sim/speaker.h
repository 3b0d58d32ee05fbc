#pragma once
// The simulated speaker: every tune and beep recorded.
#include <string>

#include "platform/speaker.h"
#include "platform/sim/recording.h"

namespace sim {

class RecordedSpeaker : public Speaker {
public:
    explicit RecordedSpeaker(Sink sink) : sink_(std::move(sink)) {}
    void play(const std::string& tune) override { sink_("TUNE " + tune); }
    void beep(int hz, int ms) override { sink_("BEEP " + std::to_string(hz) + " " + std::to_string(ms)); }
    bool working() const override { return !absent; }
    // A machine without a speaker: the tunes are still recorded, as what
    // the house would have played.
    bool absent = false;

private:
    Sink sink_;
};

}  // namespace sim
