#pragma once
// PC speaker: music-macro tunes played in the background, and single tones.
#include <string>

class Speaker {
public:
    virtual ~Speaker() = default;
    // Queue a music-macro string; returns at once.
    virtual void play(const std::string& tune) = 0;
    // A single tone of `hz` for `ms` milliseconds.
    virtual void beep(int hz, int ms) = 0;
    // False while there is no speaker to play on (none found, or its
    // device has failed).
    virtual bool working() const { return true; }
};
