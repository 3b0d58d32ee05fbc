// TEMP.LOG as a chart: the measured series of the four places, each place in
// a colour and a line style of its own, thermistors thin and LM335 sensors
// thick; over many days one band per place from its daily minimum to its
// maximum, with the daily mean as its line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "report/report.h"

namespace {

// A gap of more than this many seconds between two records breaks the
// line: the controller was not logging.
constexpr long Gap_seconds = 3 * 3600;

// The drawing's own units: a wide chart for a desktop window, a narrow one
// whose text stays readable on a phone.
struct Layout {
    // Edges of the plot area in viewBox units. SVG's y grows downwards, so bottom is the larger
    // number.
    double width, left, right, top, bottom;
    int font, legend_columns;
    long time_marks;  // about as many marks on the time axis
};
const Layout Wide{1000, 64, 984, 16, 360, 16, 4, 12};
const Layout Narrow{400, 50, 392, 10, 240, 14, 2, 5};

// Seconds on one scale across days: dividing by 86400 gives the day number back, and the remainder
// is the time of day.
long moment(const TempRecord& r) { return day_number(r.date) * 86400L + r.seconds; }

// A coordinate to a tenth, without a trailing ".0".
std::string num(double v) {
    // Rounding to whole tenths comes first, so carries and signs work out: 2.96 becomes 30 and
    // prints "3", and -0.04 becomes 0 and prints "0", not "-0".
    long tenths = std::lround(v * 10);
    std::string s = tenths < 0 ? "-" : "";
    unsigned long a = static_cast<unsigned long>(tenths < 0 ? -tenths : tenths);
    s += std::to_string(a / 10);
    if (a % 10) s += '.', s += static_cast<char>('0' + a % 10);
    return s;
}

// Maps moments and degrees to drawing coordinates. The layout is held by reference and must
// outlive the scale, as the two constants above do.
struct Scale {
    const Layout& l;
    long t0, t1;
    int lo, hi;
    double x(long t) const {
        // Records that all share one moment would divide by zero, so they go to the middle of the
        // chart.
        return t1 == t0 ? (l.left + l.right) / 2 : l.left + (l.right - l.left) * double(t - t0) / double(t1 - t0);
    }
    // Needs hi above lo, which fit_axis ensures. On the wide chart with an axis of 0 to 100, 25
    // degrees lies at 360 - 344 * 0.25 = 274.
    double y(double v) const { return l.bottom - (l.bottom - l.top) * (v - lo) / double(hi - lo); }
};

int value(const TempRecord& r, bool lm335, int place) { return lm335 ? r.lm335[place] : r.therm[place]; }

// One series as path data. Points that land in the same column of the
// chart are drawn as the first, the lowest, the highest and the last of
// them, so many records keep their extremes at any width.
std::string series_path(const std::vector<const TempRecord*>& records, const Scale& s, bool lm335, int place) {
    std::string d;
    // The records of one column so far, as degrees rather than coordinates; a count of 0 means
    // that no run is open.
    struct Run {
        int column = 0, first = 0, low = 0, high = 0, last = 0, count = 0;
    } run;
    // Set when the next point must start a new piece of line instead of joining the one before.
    bool move = true;
    auto flush = [&] {
        const int ys[4] = {run.first, run.low, run.high, run.last};
        for (int i = 0; i < (run.count == 1 ? 1 : 4); ++i) {
            // Repeated neighbours add nothing to the line: first 70, lowest 68, highest 75 and
            // last 75 give three points.
            if (i > 0 && ys[i] == ys[i - 1]) continue;
            d += (move ? "M" : "L") + num(run.column) + " " + num(s.y(ys[i]));
            move = false;
        }
        run.count = 0;
    };
    long last_t = 0;
    for (const TempRecord* r : records) {
        long t = moment(*r);
        int v = value(*r, lm335, place);
        int column = static_cast<int>(std::lround(s.x(t)));
        // The open run must be written before its fields are reused. A gap ends it even when both
        // records fall in the same column; exactly three hours is not yet a gap.
        if (run.count > 0 && (t - last_t > Gap_seconds || column != run.column)) {
            flush();
            // Set only after the flush, which still belongs to the line before the gap and clears
            // this flag itself.
            if (t - last_t > Gap_seconds) move = true;
        }
        // The count starts at 0 because the increment below counts this record too.
        if (run.count == 0) run = {column, v, v, v, v, 0};
        run.low = std::min(run.low, v);
        run.high = std::max(run.high, v);
        run.last = v;
        ++run.count;
        last_t = t;
    }
    // No later record closes the last run, so it is written here.
    if (run.count > 0) flush();
    return d;
}

// The axis: whole steps that hold every value shown, the step chosen for a
// handful of lines.
void fit_axis(int lo, int hi, int& axis_lo, int& axis_hi, int& step) {
    // Values from 33 to 78 span 45, so the step is 10 and the axis runs from 30 to 80.
    step = hi - lo > 120 ? 20 : hi - lo > 40 ? 10 : 5;
    // Floor on a double rounds downwards below zero as well: -3 with step 5 gives -5, where
    // integer division would give 0 and leave the value outside the frame.
    axis_lo = static_cast<int>(std::floor(lo / double(step))) * step;
    axis_hi = static_cast<int>(std::ceil(hi / double(step))) * step;
    // Happens when every value is the same multiple of the step: 70 alone gives 70 to 75, and
    // Scale::y does not divide by zero.
    if (axis_hi == axis_lo) axis_hi = axis_lo + step;
}

std::string text_at(double x, double y, const char* anchor, const std::string& text) {
    return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\">" + text + "</text>";
}

std::string vertical(const Scale& s, double x) {
    return "<line x1=\"" + num(x) + "\" x2=\"" + num(x) + "\" y1=\"" + num(s.l.top) + "\" y2=\"" + num(s.l.bottom) +
           "\"/>";
}

// Grid, axis texts and frame.
std::string frame(const Scale& s, int step) {
    const Layout& l = s.l;
    std::string out = "<g class=\"grid\">";
    for (int v = s.lo; v <= s.hi; v += step)
        out += "<line x1=\"" + num(l.left) + "\" x2=\"" + num(l.right) + "\" y1=\"" + num(s.y(v)) + "\" y2=\"" +
               num(s.y(v)) + "\"/>" + text_at(l.left - 5, s.y(v) + l.font * 0.35, "end", std::to_string(v) + "\u00B0F");
    // Time marks: every few hours within two days, at midnights over more.
    long span = s.t1 - s.t0;
    double below = l.bottom + l.font + 4;
    if (span <= 86400 * 2) {
        // Takes the first interval whose marks cover the span, or 24 when none does. Two days need
        // 4 hours on the wide chart (12 marks) and 12 hours on the narrow one (5 marks).
        long hours = 1;
        for (long h : {1, 2, 3, 4, 6, 12, 24})
            if ((hours = h) * 3600 * l.time_marks >= span) break;
        // Starts at the first multiple after t0: from 08:30 with 4 hours, at 12:00. Each interval
        // divides 24, so the marks keep the same clock times every day.
        for (long t = (s.t0 / (hours * 3600) + 1) * hours * 3600; t <= s.t1; t += hours * 3600)
            out += vertical(s, s.x(t)) +
                   text_at(s.x(t), below, "middle", time_text(static_cast<int>(t % 86400)).substr(0, 5));
    } else {
        // Rounded up so that the marks do not crowd: 30 days with 12 marks give (30 + 11) / 12 =
        // 3, a mark at every third midnight.
        long days = std::max(1L, (span / 86400 + l.time_marks - 1) / l.time_marks);
        for (long day = s.t0 / 86400 + 1; day * 86400 <= s.t1; day += days) {
            LogDate date = date_of_day(day);
            char label[8];
            std::snprintf(label, sizeof label, "%02d-%02d", date.month, date.day);
            out += vertical(s, s.x(day * 86400)) + text_at(s.x(day * 86400), below, "middle", label);
        }
    }
    out += "</g>\n<rect class=\"frame\" x=\"" + num(l.left) + "\" y=\"" + num(l.top) + "\" width=\"" +
           num(l.right - l.left) + "\" height=\"" + num(l.bottom - l.top) + "\"/>\n";
    return out;
}

struct Entry {
    int place;
    bool lm335;
    std::string label;
};

// The legend under the chart: each series' line in its style and its name.
std::string legend(const Layout& l, const std::vector<Entry>& entries, double& height) {
    std::string out = "<g class=\"legend\">";
    // A phone's legend takes a line per series once both sets are drawn.
    int columns = entries.size() > Temp_places && l.width < Wide.width ? 1 : l.legend_columns;
    // Entries fill the legend row by row, starting three text heights below the plot to clear the
    // time labels.
    double column = (l.right - l.left) / columns, row = l.font * 1.6;
    double first = l.bottom + l.font * 3;
    for (size_t i = 0; i < entries.size(); ++i) {
        double x = l.left + column * double(i % columns), y = first + row * double(i / columns);
        const Entry& e = entries[i];
        out += std::string("<line class=\"p") + std::to_string(e.place) + (e.lm335 ? " lm335" : " therm") + "\" x1=\"" +
               num(x) + "\" x2=\"" + num(x + l.font * 2.2) + "\" y1=\"" + num(y - l.font * 0.35) + "\" y2=\"" +
               num(y - l.font * 0.35) + "\"/>" + text_at(x + l.font * 2.7, y, "start", e.label);
    }
    // Rows are rounded up, so five entries in four columns take two. The result lies one row below
    // the last baseline, which leaves room under the text.
    height = first + row * double((entries.size() + columns - 1) / columns);
    return out + "</g>";
}

std::string svg_open(const Layout& l, double height, const char* form, const std::string& title) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart " + std::string(form) + "\" viewBox=\"0 0 " +
           num(l.width) + " " + num(std::ceil(height)) + "\" role=\"img\" style=\"font-size:" + std::to_string(l.font) +
           "px\"><title>" + title + "</title>\n";
}

// The pointers refer into the argument, which must outlive them. The stable sort keeps records of
// the same second in their given order, which decides a column's first and last value.
std::vector<const TempRecord*> in_time_order(const std::vector<TempRecord>& unsorted) {
    std::vector<const TempRecord*> records;
    for (const TempRecord& r : unsorted) records.push_back(&r);
    std::stable_sort(records.begin(), records.end(),
                     [](const TempRecord* a, const TempRecord* b) { return moment(*a) < moment(*b); });
    return records;
}

const Layout& layout_of(ChartForm form) { return form == ChartForm::wide ? Wide : Narrow; }
const char* form_name(ChartForm form) { return form == ChartForm::wide ? "wide" : "narrow"; }

}  // namespace

bool MeasuredSeries::any() const {
    return std::count(therm.begin(), therm.end(), true) + std::count(lm335.begin(), lm335.end(), true) > 0;
}

std::string series_name(int place, bool lm335) {
    return std::string(Temp_place_names[place]) + (lm335 ? ", LM335" : ", thermistor");
}

MeasuredSeries measured_series(const std::vector<TempRecord>& records) {
    MeasuredSeries m;
    for (const TempRecord& r : records)
        for (int p = 0; p < Temp_places; ++p) {
            // A reading of 0 counts as not measured, so a series appears once a single record
            // differs from 0. Its other zeros are then drawn like any value.
            m.therm[p] = m.therm[p] || r.therm[p] != 0;
            m.lm335[p] = m.lm335[p] || r.lm335[p] != 0;
        }
    return m;
}

// The LM335 sensor wins where a place has both, and the thermistor stands in where it has none.
MeasuredSeries one_set_per_place(const MeasuredSeries& m) {
    MeasuredSeries out;
    for (int p = 0; p < Temp_places; ++p) {
        out.lm335[p] = m.lm335[p];
        out.therm[p] = !m.lm335[p] && m.therm[p];
    }
    return out;
}

std::string temperature_chart(const std::vector<TempRecord>& unsorted, const MeasuredSeries& shown, ChartForm form,
                              bool with_legend) {
    // The calls to front() and back() and the search for the lowest and highest value below rely
    // on at least one record and one series.
    if (unsorted.empty() || !shown.any()) return "";
    std::vector<const TempRecord*> records = in_time_order(unsorted);
    std::vector<Entry> entries;
    // Thermistors are entered first, so the LM335 lines are painted over them and follow them in
    // the legend.
    for (int set = 0; set < 2; ++set)
        for (int p = 0; p < Temp_places; ++p)
            if ((set ? shown.lm335 : shown.therm)[p]) entries.push_back({p, set == 1, series_name(p, set == 1)});
    int lo = 1 << 20, hi = -(1 << 20);
    for (const TempRecord* r : records)
        for (const Entry& e : entries) {
            // Only the series shown count, so a hidden one does not stretch the axis.
            lo = std::min(lo, value(*r, e.lm335, e.place));
            hi = std::max(hi, value(*r, e.lm335, e.place));
        }
    int axis_lo, axis_hi, step;
    fit_axis(lo, hi, axis_lo, axis_hi, step);
    const Layout& l = layout_of(form);
    Scale s{l, moment(*records.front()), moment(*records.back()), axis_lo, axis_hi};
    // Room for the time labels alone; legend() replaces it with a larger height when there is a
    // legend.
    double height = l.bottom + l.font * 2;
    std::string key = with_legend ? legend(l, entries, height) : "";
    std::string out = svg_open(
        l, height, form_name(form),
        "Temperatures in degrees F, " + date_text(records.front()->date) + " to " + date_text(records.back()->date));
    out += frame(s, step);
    for (const Entry& e : entries)
        out += std::string("<path class=\"p") + std::to_string(e.place) + (e.lm335 ? " lm335" : " therm") + "\" d=\"" +
               series_path(records, s, e.lm335, e.place) + "\"/>\n";
    return out + key + "</svg>\n";
}

std::string temperature_bands(const std::vector<TempRecord>& records, const MeasuredSeries& shown, ChartForm form) {
    if (records.empty() || !shown.any()) return "";
    // One set per place, so that a place's two bands do not cover each other.
    MeasuredSeries one = one_set_per_place(shown);
    std::vector<Entry> entries;
    for (int p = 0; p < Temp_places; ++p)
        if (one.lm335[p] || one.therm[p]) entries.push_back({p, one.lm335[p], series_name(p, one.lm335[p])});
    struct Daily {
        int low = 1 << 20, high = -(1 << 20);
        long sum = 0, count = 0;
    };
    // The map's order by day number gives the first and last day and lets gaps be found below, so
    // the records may come in any order.
    std::map<long, std::array<Daily, Temp_places>> days;
    for (const TempRecord& r : records) {
        auto& day = days[day_number(r.date)];
        for (const Entry& e : entries) {
            Daily& d = day[e.place];
            int v = value(r, e.lm335, e.place);
            d.low = std::min(d.low, v);
            d.high = std::max(d.high, v);
            d.sum += v;
            ++d.count;
        }
    }
    int lo = 1 << 20, hi = -(1 << 20);
    for (const auto& [day, places] : days)
        for (const Entry& e : entries) {
            lo = std::min(lo, places[e.place].low);
            hi = std::max(hi, places[e.place].high);
        }
    int axis_lo, axis_hi, step;
    fit_axis(lo, hi, axis_lo, axis_hi, step);
    const Layout& l = layout_of(form);
    // The axis ends at the midnight after the last day, so even a single day has a width.
    Scale s{l, days.begin()->first * 86400, (days.rbegin()->first + 1) * 86400, axis_lo, axis_hi};
    double height;
    std::string key = legend(l, entries, height);
    std::string out = svg_open(l, height, form_name(form),
                               "Daily lowest to highest temperature and the daily mean in degrees F, " +
                                   date_text(date_of_day(days.begin()->first)) + " to " +
                                   date_text(date_of_day(days.rbegin()->first)));
    out += frame(s, step);
    for (const Entry& e : entries) {
        // Runs of consecutive days: the band there and back, the mean along.
        std::string band, mean;
        std::vector<std::pair<double, const Daily*>> run;
        auto flush = [&] {
            if (run.empty()) return;
            // A day on its own would be a band without width, so it is drawn across 80 percent of
            // its day, 40 to each side.
            double half = (s.x(86400) - s.x(0)) * 0.4;
            if (run.size() == 1) run = {{run[0].first - half, run[0].second}, {run[0].first + half, run[0].second}};
            for (size_t i = 0; i < run.size(); ++i)
                band += (i ? "L" : "M") + num(run[i].first) + " " + num(s.y(run[i].second->high));
            // Back along the lows in reverse order, so that the outline closes around the band
            // without crossing itself.
            for (size_t i = run.size(); i-- > 0;) band += "L" + num(run[i].first) + " " + num(s.y(run[i].second->low));
            band += "Z";
            for (size_t i = 0; i < run.size(); ++i)
                mean += (i ? "L" : "M") + num(run[i].first) + " " +
                        num(s.y(double(run[i].second->sum) / double(run[i].second->count)));
            run.clear();
        };
        long before = -1;
        for (const auto& [day, places] : days) {
            // With days 10, 11 and 13, day 13 is not 11 + 1: the run of 10 and 11 is drawn and 13
            // starts another.
            if (before >= 0 && day != before + 1) flush();
            // Noon puts the point in the middle of its day. The pointer stays valid because the
            // map no longer changes.
            run.push_back({s.x(day * 86400 + 43200), &places[e.place]});
            before = day;
        }
        flush();
        std::string cls = "p" + std::to_string(e.place) + (e.lm335 ? " lm335" : " therm");
        // The band goes first so that the mean line is painted on top of it.
        out +=
            "<path class=\"band " + cls + "\" d=\"" + band + "\"/>\n<path class=\"" + cls + "\" d=\"" + mean + "\"/>\n";
    }
    return out + key + "</svg>\n";
}
