#pragma once
// Reading a simulated house as a timeline: the transcript's time stamps, the
// control cycles the controller ran, HOUSE.LOG and screen cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "house/house.h"
#include "support/startup.h"

namespace timeline {

// Seconds of the day of a transcript line's "HH:MM:SS.ss" stamp.
inline double stamp_seconds(const std::string& line) {
    int h = 0, m = 0;
    double s = 0;
    std::sscanf(line.c_str(), "%d:%d:%lf", &h, &m, &s);
    return h * 3600.0 + m * 60.0 + s;
}

// The text of a transcript line after its stamp.
inline std::string entry(const std::string& line) {
    return line.size() > sim::Stamp_width ? line.substr(sim::Stamp_width) : "";
}

// The transcript's lines with their stamps as seconds since the midnight
// before the start: a run that passes midnight goes on at 86400.
struct Stamped {
    double at;
    std::string entry;
};
inline std::vector<Stamped> stamped(const sim::House& h) {
    std::vector<Stamped> out;
    double day = 0, last = 0;
    for (const std::string& l : h.transcript) {
        double s = stamp_seconds(l);
        if (s < last - 43200) day += 86400;
        last = s;
        out.push_back({day + s, entry(l)});
    }
    return out;
}

// Stamps of the transcript lines that read exactly `what` ("COM1 text").
inline std::vector<double> times_of(const sim::House& h, const std::string& what) {
    std::vector<double> out;
    for (const Stamped& l : stamped(h))
        if (l.entry == what) out.push_back(l.at);
    return out;
}

// The texts of the lines with `tag`, stamps removed ("COM1 text" → "text").
inline std::vector<std::string> texts_of(const sim::House& h, const std::string& tag) {
    std::vector<std::string> out;
    for (const std::string& l : h.lines(tag + " ")) out.push_back(l.substr(sim::Stamp_width + tag.size() + 1));
    return out;
}

// A logged event as the second serial line repeats it: the text, the
// outside temperature (0 in the simulated house) and "F".
inline std::string com2(const std::string& text) { return "COM2 " + text + " 0 F"; }

// Writes of the control byte: when, and the byte.
struct BoardWrite {
    double at;
    int byte;
};
inline std::vector<BoardWrite> board_writes(const sim::House& h) {
    std::vector<BoardWrite> out;
    for (const Stamped& l : stamped(h))
        if (l.entry.rfind("BOARD ", 0) == 0) out.push_back({l.at, std::stoi(l.entry.substr(6), nullptr, 2)});
    return out;
}

// Stamps of the board writes where `bit` changes to `on`.
inline std::vector<double> switched(const sim::House& h, int bit, bool on) {
    std::vector<double> out;
    int last = 0;
    for (const BoardWrite& w : board_writes(h)) {
        bool was = last & bit, is = w.byte & bit;
        if (is == on && was != on) out.push_back(w.at);
        last = w.byte;
    }
    return out;
}

// HOUSE.LOG of the working directory, one entry per line, CR LF removed.
inline std::vector<std::string> house_log() {
    std::vector<std::string> out;
    std::ifstream in("house.log", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// How many HOUSE.LOG lines have `text` as their event, after the date and
// its four blanks.
inline int logged(const std::string& text) {
    int n = 0;
    const std::string tail = "    " + text;
    for (const std::string& l : house_log())
        if (l.size() >= 24 + text.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0 &&
            l[l.size() - tail.size() - 5] == '-')
            ++n;
    return n;
}

// Text of `n` cells of the status page from (row, col).
inline std::string cells(const sim::House& h, int row, int col, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>(cell_char(h.controller.screen, 0, row, col + i));
    return out;
}
inline int attr(const sim::House& h, int row, int col) { return cell_attr(h.controller.screen, 0, row, col); }

// The values a screen field shows, in order, each once per change, looked
// at every 20 ms of virtual time from `from` to `to` seconds after the start.
class FieldHistory {
public:
    FieldHistory(sim::House& h, int row, int col, int n, double from, double to) {
        for (double t = from; t < to; t += 0.02)
            h.at(t, [this, row, col, n](sim::House& x) {
                std::string v = cells(x, row, col, n);
                if (values.empty() || values.back() != v) values.push_back(v);
            });
    }
    std::vector<std::string> values;
};

// Seconds from one clock reading (time of day) to a later one, across
// midnight.
inline float since(float earlier, float later) {
    float d = later - earlier;
    return d < 0 ? d + 86400.0f : d;
}

// The control cycles of a run: the clock reading each one took, found by
// watching Now_seconds every 20 ms of virtual time from `from` to `to`
// seconds after the start (`from` must come before the first cycle that
// matters). `each` sees the house once per new cycle, at the first look
// after the reading (still inside that cycle).
class Cycles {
public:
    template <typename Each> Cycles(sim::House& h, double from, double to, Each each) {
        for (double t = from; t < to; t += 0.02)
            h.at(t, [this, each](sim::House& x) {
                // The first look is the baseline: a reading left from before.
                float now = x.controller.core.Now_seconds;
                if (!looked_) {
                    looked_ = true;
                    last_ = now;
                    return;
                }
                if (now == last_) return;
                if (now < last_ - 43200) day_ += 86400;
                last_ = now;
                now_.push_back(now);
                on_.push_back(day_ + now);
                each(x);
            });
    }
    Cycles(sim::House& h, double from, double to) : Cycles(h, from, to, [](sim::House&) {}) {}

    // The readings, as times of day.
    const std::vector<float>& now() const { return now_; }
    // The index of the cycle in which something stamped `at` (seconds since
    // the midnight before the start, as timeline::stamped counts) happened:
    // the last cycle whose reading is not after it. Stamps are cut to 10 ms,
    // and a reading in single precision may lie a few ms above the stamp.
    int of(double at) const {
        int k = -1;
        for (size_t i = 0; i < on_.size(); ++i)
            if (on_[i] - 0.02 <= at) k = static_cast<int>(i);
        return k;
    }

private:
    std::vector<float> now_;
    std::vector<double> on_;
    bool looked_ = false;
    float last_ = 0;
    double day_ = 0;
};

}  // namespace timeline
