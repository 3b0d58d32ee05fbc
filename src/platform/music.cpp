/*
 * Turns a tune string into tones in one pass from left to right. Tempo, length and octave commands
 * only change running settings; a note or pause adds its tone at once from the settings of that
 * moment, so a later command never alters it.
 */
#include "platform/music.h"

#include <cctype>
#include <cmath>

namespace {

// Without a digit at i the fallback comes back and i stays put. Reading stops once n reaches
// 100000, so n cannot pass 999999 or overflow.
int read_number(const std::string& s, size_t& i, int fallback) {
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return fallback;
    int n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && n < 100000) n = n * 10 + (s[i++] - '0');
    return n;
}

}  // namespace

std::vector<Tone> parse_tune(const std::string& tune) {
    static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g from c
    std::vector<Tone> tones;
    int tempo = 120, length = 4, octave = 4;
    size_t i = 0;
    while (i < tune.size()) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(tune[i++])));
        if (c == 't') {
            int t = read_number(tune, i, tempo);
            if (t >= 32 && t <= 255) tempo = t;
        } else if (c == 'l') {
            int l = read_number(tune, i, length);
            if (l >= 1 && l <= 64) length = l;
        } else if (c == 'o') {
            int o = read_number(tune, i, octave);
            if (o >= 0 && o <= 6) octave = o;
        } else if ((c >= 'a' && c <= 'g') || c == 'p') {
            int note = c == 'p' ? -1 : semitone[c - 'a'];
            if (note >= 0 && i < tune.size()) {
                if (tune[i] == '-') {
                    --note;
                    ++i;
                } else if (tune[i] == '+' || tune[i] == '#') {
                    ++note;
                    ++i;
                }
            }
            int len = read_number(tune, i, length);
            if (len < 1 || len > 64) len = length;
            // A whole note is four beats: at tempo 120 it lasts 2000 ms, so length 4 gives 500 ms,
            // and one dot makes that 750.
            double ms = 60000.0 * 4.0 / tempo / len;
            while (i < tune.size() && tune[i] == '.') {
                ms *= 1.5;
                ++i;
            }
            int hz = 0;
            // The letter decides, not note: c flat has note -1 too, yet it sounds.
            if (c != 'p') {
                // Octave 3 starts at middle C, as on the PC; its a is 440 Hz.
                int n = octave * 12 + note;  // semitones above the c of octave 0
                hz = static_cast<int>(std::lround(440.0 * std::pow(2.0, (n - 45) / 12.0)));
            }
            tones.push_back({hz, static_cast<int>(std::lround(ms))});
        }
        // Anything else (blanks, unknown commands) is passed over.
    }
    return tones;
}
