#pragma once
// Music-macro strings as the PC speaker plays them: tN tempo (quarter notes
// per minute), lN note length 1/N, oN octave, notes a to g with "-" flat,
// "+" or "#" sharp and "." lengthening by half, pN pauses. Blanks are ignored.
#include <string>
#include <vector>

struct Tone {
    int hz;  // 0 for a pause
    int ms;
};

std::vector<Tone> parse_tune(const std::string& tune);
