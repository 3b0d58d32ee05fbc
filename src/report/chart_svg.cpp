// TEMP.LOG as a line chart: the four places, thermistors dashed and LM335
// sensors solid, over the time the log covers.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/report.h"

namespace {

constexpr double Width = 1000, Height = 440;
constexpr double Left = 56, Right = 984, Top = 16, Bottom = 360;
// A gap of more than this many seconds between two records breaks the
// line: the controller was not logging.
constexpr long Gap_seconds = 3 * 3600;

const char* const Place_colours[Temp_places] = {"#8C564B", "#2CA02C", "#1F77B4", "#D62728"};

long moment(const TempRecord& r) { return day_number(r.date) * 86400L + r.seconds; }

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

struct Scale {
    long t0, t1;
    int lo, hi;
    double x(long t) const { return t1 == t0 ? (Left + Right) / 2 : Left + (Right - Left) * double(t - t0) / double(t1 - t0); }
    double y(int v) const { return Bottom - (Bottom - Top) * double(v - lo) / double(hi - lo); }
};

// One series as path data. Points that land in the same column of the
// chart are drawn as the first, the lowest, the highest and the last of
// them, so a year of hourly records keeps its extremes at any width.
std::string series_path(const std::vector<const TempRecord*>& records, const Scale& s, bool lm335, int place) {
    std::string d;
    struct Run {
        int column = 0, first = 0, low = 0, high = 0, last = 0, count = 0;
    } run;
    bool move = true;
    auto flush = [&] {
        const int ys[4] = {run.first, run.low, run.high, run.last};
        for (int i = 0; i < (run.count == 1 ? 1 : 4); ++i) {
            if (i > 0 && ys[i] == ys[i - 1]) continue;
            d += (move ? "M" : "L") + num(run.column) + " " + num(s.y(ys[i]));
            move = false;
        }
        run.count = 0;
    };
    long last_t = 0;
    for (const TempRecord* r : records) {
        long t = moment(*r);
        int v = lm335 ? r->lm335[place] : r->therm[place];
        int column = static_cast<int>(std::lround(s.x(t)));
        if (run.count > 0 && (t - last_t > Gap_seconds || column != run.column)) {
            flush();
            if (t - last_t > Gap_seconds) move = true;
        }
        if (run.count == 0) run = {column, v, v, v, v, 0};
        run.low = std::min(run.low, v);
        run.high = std::max(run.high, v);
        run.last = v;
        ++run.count;
        last_t = t;
    }
    if (run.count > 0) flush();
    return d;
}

}  // namespace

std::string temperature_chart(const std::vector<TempRecord>& unsorted) {
    if (unsorted.empty()) return "";
    std::vector<const TempRecord*> records;
    for (const TempRecord& r : unsorted) records.push_back(&r);
    std::stable_sort(records.begin(), records.end(),
                     [](const TempRecord* a, const TempRecord* b) { return moment(*a) < moment(*b); });

    int lo = records[0]->lm335[0], hi = lo;
    for (const TempRecord* r : records)
        for (int p = 0; p < Temp_places; ++p) {
            lo = std::min({lo, r->therm[p], r->lm335[p]});
            hi = std::max({hi, r->therm[p], r->lm335[p]});
        }
    int step = hi - lo > 120 ? 20 : 10;
    lo = static_cast<int>(std::floor(lo / double(step))) * step;
    hi = static_cast<int>(std::ceil(hi / double(step))) * step;
    if (hi == lo) hi = lo + step;
    Scale s{moment(*records.front()), moment(*records.back()), lo, hi};

    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" viewBox=\"0 0 " + num(Width) + " " +
                      num(Height) + "\" role=\"img\"><title>Temperatures in degrees F, " +
                      date_text(records.front()->date) + " to " + date_text(records.back()->date) + "</title>\n";
    out += "<g class=\"grid\">";
    for (int v = lo; v <= hi; v += step) {
        out += "<line x1=\"" + num(Left) + "\" x2=\"" + num(Right) + "\" y1=\"" + num(s.y(v)) + "\" y2=\"" +
               num(s.y(v)) + "\"/>";
        out += "<text x=\"" + num(Left - 6) + "\" y=\"" + num(s.y(v) + 4) + "\" text-anchor=\"end\">" +
               std::to_string(v) + "\u00B0F</text>";
    }
    // Time marks: every few hours within a day, at midnights over days.
    long span = s.t1 - s.t0;
    if (span <= 86400 * 2) {
        long hours = span <= 86400 / 2 ? 1 : 3;
        for (long t = (s.t0 / (hours * 3600) + 1) * hours * 3600; t <= s.t1; t += hours * 3600)
            out += "<line x1=\"" + num(s.x(t)) + "\" x2=\"" + num(s.x(t)) + "\" y1=\"" + num(Top) + "\" y2=\"" +
                   num(Bottom) + "\"/><text x=\"" + num(s.x(t)) + "\" y=\"" + num(Bottom + 16) +
                   "\" text-anchor=\"middle\">" + time_text(static_cast<int>(t % 86400)).substr(0, 5) + "</text>";
    } else {
        long days = std::max(1L, (span / 86400 + 11) / 12);
        for (long day = s.t0 / 86400 + 1; day * 86400 <= s.t1; day += days) {
            LogDate date = date_of_day(day);
            char label[8];
            std::snprintf(label, sizeof label, "%02d-%02d", date.month, date.day);
            double x = s.x(day * 86400);
            out += "<line x1=\"" + num(x) + "\" x2=\"" + num(x) + "\" y1=\"" + num(Top) + "\" y2=\"" + num(Bottom) +
                   "\"/><text x=\"" + num(x) + "\" y=\"" + num(Bottom + 16) + "\" text-anchor=\"middle\">" + label +
                   "</text>";
        }
    }
    out += "</g>\n<rect class=\"frame\" x=\"" + num(Left) + "\" y=\"" + num(Top) + "\" width=\"" + num(Right - Left) +
           "\" height=\"" + num(Bottom - Top) + "\"/>\n";
    for (int set = 0; set < 2; ++set)
        for (int p = 0; p < Temp_places; ++p) {
            std::string d = series_path(records, s, set == 1, p);
            out += std::string("<path class=\"") + (set ? "lm335" : "therm") + "\" stroke=\"" + Place_colours[p] +
                   "\" d=\"" + d + "\"/>\n";
        }
    // The legend: one entry per place and set.
    out += "<g class=\"legend\">";
    for (int set = 0; set < 2; ++set)
        for (int p = 0; p < Temp_places; ++p) {
            double x = Left + p * 232, y = Bottom + 40 + set * 22;
            out += std::string("<line class=\"") + (set ? "lm335" : "therm") + "\" stroke=\"" + Place_colours[p] +
                   "\" x1=\"" + num(x) + "\" x2=\"" + num(x + 36) + "\" y1=\"" + num(y - 4) + "\" y2=\"" +
                   num(y - 4) + "\"/><text x=\"" + num(x + 44) + "\" y=\"" + num(y) + "\">" + Temp_place_names[p] +
                   (set ? ", LM335" : ", thermistor") + "</text>";
        }
    out += "</g></svg>\n";
    return out;
}
