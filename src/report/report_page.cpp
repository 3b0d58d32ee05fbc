// The page: a summary, the lines that could not be read, the temperatures,
// and the events day by day, newest day first, with the snapshots among them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "report/incidents.h"
#include "report/report.h"
#include "vocabulary/events.h"

namespace {

// The values index Kinds and Day::counts, and day_section loops over them by number. A new kind
// needs a row at the same place in Kinds, a larger counts array and a higher loop limit.
enum class Kind { alarm, reset, door, sensor, switching, daily, other };

// One row per Kind in the same order: the list item's class, then the singular and plural words
// for a day's summary line.
const struct {
    const char* css;
    const char* one;
    const char* more;
} Kinds[] = {
    {"alarm", "alarm stage", "alarm stages"}, {"reset", "reset", "resets"},
    {"door", "door line", "door lines"},      {"sensor", "sensor line", "sensor lines"},
    {"switch", "switching", "switchings"},    {"daily", "daily line", "daily lines"},
    {"other", "other line", "other lines"},
};

// Just 1 takes the singular, so nothing reads "0 events".
std::string count_text(size_t n, const char* one, const char* more) {
    return std::to_string(n) + " " + (n == 1 ? one : more);
}

// The kind of a line as the page colours and folds it, from what the
// controller says it is.
Kind kind_of(std::string_view text) {
    Event e = classify(text);
    switch (e.kind) {
        case EventKind::alarm: return Kind::alarm;
        case EventKind::reset: return Kind::reset;
        case EventKind::door: return Kind::door;
        case EventKind::sensor: return Kind::sensor;
        case EventKind::schedule:
            return e.which == EventText::all_lights_off || e.which == EventText::system_ok ? Kind::daily
                                                                                           : Kind::switching;
        case EventKind::temperature: return Kind::switching;
        case EventKind::test:
        case EventKind::system: break;
    }
    return Kind::other;
}

// Kinds that day_section leaves out of the main list and gathers in the folded one below it.
bool folded(Kind k) { return k == Kind::switching || k == Kind::daily; }

struct Day {
    LogDate date;
    std::vector<const HouseEvent*> events;  // file order
    std::vector<const Snapshot*> snapshots;
    std::vector<TempRecord> temps;  // only over many days: the day's own chart
    int counts[7] = {};
    bool incident = false;  // an alarm started that day
};

void event_line(std::string& out, const HouseEvent& e, Kind k) {
    out += "<li class=\"";
    out += Kinds[static_cast<int>(k)].css;
    out += "\"><span class=\"t\">" + time_text(e.seconds) + "</span> ";
    // The ticks and random texts need no escaping: the parser lets only digits, a sign, a point
    // and an exponent through. The event text can hold markup characters and is escaped.
    if (!e.ticks.empty()) out += "<span class=\"f\">(" + e.ticks + ")</span> ";
    if (!e.random.empty()) out += "<span class=\"f\">[" + e.random + "]</span> ";
    append_escaped(out, e.text);
    out += "</li>\n";
}

void snapshot_block(std::string& out, const Snapshot& s, const Day& day, size_t at) {
    out += "<li class=\"snap\" id=\"" + snapshot_anchor(s) + "\">";
    snapshot_figure(out, s);
    out += "<div class=\"around\"><div class=\"cap\">Around this moment</div><ol>";
    size_t from = at >= 3 ? at - 3 : 0, to = std::min(day.events.size(), at + 4);
    for (size_t i = from; i < to; ++i) event_line(out, *day.events[i], kind_of(day.events[i]->text));
    if (from == to) out += "<li class=\"other\">no logged events that day</li>";
    out += "</ol></div></li>\n";
}

void day_section(std::string& out, const Day& day, bool open, const MeasuredSeries& shown) {
    std::string parts;
    for (int k = 0; k < 7; ++k)
        if (day.counts[k])
            parts += (parts.empty() ? "" : ", ") + count_text(day.counts[k], Kinds[k].one, Kinds[k].more);
    if (!day.snapshots.empty())
        parts += (parts.empty() ? "" : ", ") + count_text(day.snapshots.size(), "snapshot", "snapshots");
    if (parts.empty()) parts = "no events logged";
    fold_open(out, day.incident ? "day incident" : "day", day_anchor(day.date), open,
              std::string(weekday_name(day.date)) + " " + date_text(day.date), parts);
    out += temperature_chart(day.temps, one_set_per_place(shown), ChartForm::narrow, false);
    out += "<ol class=\"log\">\n";

    // Each snapshot goes before the first line logged at or after its moment.
    std::vector<const Snapshot*> shots = day.snapshots;
    std::stable_sort(shots.begin(), shots.end(),
                     [](const Snapshot* a, const Snapshot* b) { return a->seconds < b->seconds; });
    size_t next_shot = 0;
    for (size_t i = 0; i <= day.events.size(); ++i) {
        while (next_shot < shots.size() &&
               (i == day.events.size() || day.events[i]->seconds >= shots[next_shot]->seconds))
            snapshot_block(out, *shots[next_shot++], day, i);
        if (i == day.events.size()) break;
        Kind k = kind_of(day.events[i]->text);
        if (!folded(k)) event_line(out, *day.events[i], k);
    }
    out += "</ol>\n";
    int routine = day.counts[static_cast<int>(Kind::switching)] + day.counts[static_cast<int>(Kind::daily)];
    if (routine) {
        out += "<details class=\"routine\"><summary>Switchings and the daily line (" + std::to_string(routine) +
               ")</summary><ol class=\"log\">\n";
        for (const HouseEvent* e : day.events)
            if (Kind k = kind_of(e->text); folded(k)) event_line(out, *e, k);
        out += "</ol></details>\n";
    }
    out += "</details>\n";
}

void problems_section(std::string& out, const ReportData& data) {
    std::vector<std::string> summaries = problem_summaries(data);
    if (data.file_problems.empty() && summaries.empty()) return;
    section_open(out, "problems", "Not read");
    out += "<ul>\n";
    for (const std::string& p : data.file_problems) {
        out += "<li>";
        append_escaped(out, p);
        out += "</li>\n";
    }
    size_t summary = 0;
    for (const auto& [name, problems] : {std::pair{&data.house_name, &data.house.problems},
                                         {&data.temp_name, &data.temps.problems},
                                         {&data.record_name, &data.record.problems}}) {
        if (problems->empty()) continue;
        out += "<li>";
        append_escaped(out, summaries[summary++]);
        if (problems->count > 1) {
            out += "<ul>";
            for (const LineProblem& p : problems->first) {
                out += "<li>";
                append_escaped(out, "line " + grouped(p.line) + ": " + p.what);
                out += "</li>";
            }
            if (problems->count > static_cast<long>(problems->first.size()))
                out += "<li>and " + grouped(problems->count - static_cast<long>(problems->first.size())) + " more</li>";
            out += "</ul>";
        }
        out += "</li>\n";
    }
    out += "</ul></section>\n";
}

// The sets left out of the chart, in one line.
std::string unmeasured_note(const MeasuredSeries& m) {
    std::string out;
    for (int set = 0; set < 2; ++set) {
        const auto& measured = set ? m.lm335 : m.therm;
        std::string places;
        int missing = 0;
        for (int p = 0; p < Temp_places; ++p)
            if (!measured[p]) places += std::string(missing++ ? ", " : "") + Temp_place_names[p];
        if (!missing) continue;
        out += std::string(out.empty() ? "" : "; ") + (set ? "LM335 sensors" : "thermistors") + " " +
               (missing == Temp_places ? "of all four places" : places);
    }
    if (out.empty()) return "";
    return "<p class=\"note\">Left out, no measurement (every reading 0 F: no temp.ini, or no sensor): " + out +
           ".</p>\n";
}

void temperature_table(std::string& out, const std::vector<TempRecord>& records, const MeasuredSeries& m) {
    out += "<details class=\"table\"><summary>The " + count_text(records.size(), "record", "records") +
           " as a table (degrees F)</summary>\n";
    std::vector<std::string> headers = {"Date", "Time"};
    for (int set = 0; set < 2; ++set)
        for (int p = 0; p < Temp_places; ++p)
            if ((set ? m.lm335 : m.therm)[p]) headers.push_back(series_name(p, set == 1));
    table_open(out, "Every temperature record, degrees F", headers);
    for (const TempRecord& r : records) {
        out += "<tr><td>" + date_text(r.date) + "</td><td>" + time_text(r.seconds) + "</td>";
        for (int p = 0; p < Temp_places; ++p)
            if (m.therm[p]) out += "<td>" + std::to_string(r.therm[p]) + "</td>";
        for (int p = 0; p < Temp_places; ++p)
            if (m.lm335[p]) out += "<td>" + std::to_string(r.lm335[p]) + "</td>";
        out += "</tr>\n";
    }
    out += "</tbody></table></details>\n";
}

// Over many days the record by day: each shown place's lowest, mean and
// highest reading.
void daily_table(std::string& out, const std::vector<TempRecord>& records, const MeasuredSeries& m) {
    std::map<long, std::vector<const TempRecord*>> days;
    for (const TempRecord& r : records) days[day_number(r.date)].push_back(&r);
    out += "<details class=\"table\"><summary>The " + count_text(days.size(), "day", "days") +
           " as a table: lowest, mean and highest (degrees F)</summary>\n";
    std::vector<std::string> headers = {"Date"};
    for (int p = 0; p < Temp_places; ++p)
        if (m.lm335[p] || m.therm[p]) headers.push_back(series_name(p, m.lm335[p]));
    table_open(out, "Each day's lowest, mean and highest temperature, degrees F", headers);
    for (const auto& [day, list] : days) {
        out += "<tr><td><a href=\"#" + day_anchor(date_of_day(day)) + "\">" + date_text(date_of_day(day)) + "</a></td>";
        for (int p = 0; p < Temp_places; ++p) {
            if (!m.lm335[p] && !m.therm[p]) continue;
            int lo = 1 << 20, hi = -(1 << 20);
            long sum = 0;
            for (const TempRecord* r : list) {
                int v = m.lm335[p] ? r->lm335[p] : r->therm[p];
                lo = std::min(lo, v), hi = std::max(hi, v), sum += v;
            }
            long mean = std::lround(double(sum) / double(list.size()));
            out += "<td>" + std::to_string(lo) + " / " + std::to_string(mean) + " / " + std::to_string(hi) + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody></table></details>\n";
}

void temperature_section(std::string& out, const ReportData& data, const MeasuredSeries& m, bool by_day) {
    section_open(out, "temperatures", "Temperatures");
    const auto& records = data.temps.records;
    if (data.temp_name.empty() || records.empty()) {
        out +=
            data.temp_name.empty() ? "<p>No temp.log.</p>" : "<p>No temperature records in " + data.temp_name + ".</p>";
        out += "</section>\n";
        return;
    }
    out += unmeasured_note(m);
    if (!m.any()) {
        out += "<p>Nothing to draw: " + count_text(records.size(), "record", "records") +
               " without a measurement.</p></section>\n";
        return;
    }
    if (by_day) {
        out +=
            "<p class=\"note\">Over more than 14 days: each place's band runs from its lowest to its highest reading "
            "of the day, the line is the day's mean; each day's own readings are drawn in its section below, in the "
            "same styles.</p>\n";
        out += temperature_bands(records, m, ChartForm::wide) + temperature_bands(records, m, ChartForm::narrow);
        daily_table(out, records, m);
    } else {
        out += temperature_chart(records, m, ChartForm::wide) + temperature_chart(records, m, ChartForm::narrow);
        temperature_table(out, records, m);
    }
    out += "</section>\n";
}

}  // namespace

std::string day_anchor(const LogDate& date) { return "day-" + date_text(date); }
std::string snapshot_anchor(const Snapshot& s) {
    // An archived snapshot's folder keeps its id apart from the live one of
    // the same number; only letters, digits, '-' and '_' of it are kept.
    std::string id = "snap-";
    size_t folder = s.name.rfind('/');
    if (folder != std::string::npos) {
        for (char ch : s.name.substr(0, folder))
            id += std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' ? ch : '_';
        id += '-';
    }
    return id + std::to_string(s.number);
}

std::string file_href(std::string_view name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : name) {
        unsigned char byte = static_cast<unsigned char>(ch);
        if (std::isalnum(byte) || ch == '-' || ch == '.' || ch == '_' || ch == '~') out += ch;
        else out += {'%', hex[byte >> 4], hex[byte & 15]};
    }
    return out;
}

std::string report_page(const ReportData& data, const PagePlan& plan) {
    std::vector<Incident> incidents = incidents_of(data, plan);
    // The main page of many years tells of the whole record, and so does a
    // page that holds all of it; every other page of the lines it holds.
    bool whole = plan.many_years() || (plan.holds(data.survey.first_day) && plan.holds(data.survey.last_day));
    LogFacts facts = whole ? LogFacts{} : facts_of(data.house.events);
    const LogFacts& told = whole ? data.survey.house : facts;
    MeasuredSeries measured = measured_series(data.temps.records);
    const auto& records = data.temps.records;
    bool by_day = false;
    if (!records.empty()) {
        auto [lo, hi] = std::minmax_element(
            records.begin(), records.end(),
            [](const TempRecord& a, const TempRecord& b) { return day_number(a.date) < day_number(b.date); });
        by_day = day_number(hi->date) - day_number(lo->date) + 1 > 14;
    }

    std::map<long, Day> days;
    auto day_of = [&](const LogDate& date) -> Day& {
        Day& day = days[day_number(date)];
        day.date = date;
        return day;
    };
    for (const HouseEvent& e : data.house.events) {
        Day& day = day_of(e.date);
        day.events.push_back(&e);
        ++day.counts[static_cast<int>(kind_of(e.text))];
    }
    size_t snapshots = 0, archived = 0;
    for (const Snapshot& s : data.snapshots)
        if (plan.holds(day_number(s.date))) day_of(s.date).snapshots.push_back(&s), ++snapshots;
    for (const Snapshot& s : data.archived) archived += plan.holds(day_number(s.date));
    for (const Incident& i : incidents) day_of(date_of_moment(i.start)).incident = true;
    if (by_day)
        for (const TempRecord& r : records) day_of(r.date).temps.push_back(r);

    std::string out;
    out.reserve(4096 + data.house.events.size() * 96 + records.size() * 64 + snapshots * 12000);
    std::string title = "House report: ", year = std::to_string(plan.year);
    append_escaped(title, data.dir);
    if (plan.year) title += ", " + year;
    page_open(out, title, Page_style + screen_styles(data.snapshots, data.archived));
    out += plan.year ? "<h1>House report: " + year + "</h1>\n<p class=\"summary\">"
                     : "<h1>House report</h1>\n<p class=\"summary\">";
    append_escaped(out, data.dir);
    out += ": ";
    if (data.house_name.empty()) out += "no house.log";
    else append_escaped(out, data.house_name + ", " + count_text(told.events, "event", "events"));
    if (plan.many_years())
        out += " on " + count_text(told.days.size(), "day", "days") + ", " +
               date_text(date_of_day(data.survey.first_day)) + " to " + date_text(date_of_day(data.survey.last_day));
    else if (!days.empty())
        out += " on " + count_text(days.size(), "day", "days") + ", " + date_text(days.begin()->second.date) + " to " +
               date_text(days.rbegin()->second.date);
    out += "; " + count_text(snapshots, "snapshot", "snapshots");
    if (archived) out += " and " + count_text(archived, "snapshot", "snapshots") + " in the archive";
    out += "; ";
    if (data.temp_name.empty()) out += "no temp.log";
    else
        append_escaped(out,
                       data.temp_name + ", " +
                           count_text(plan.many_years() ? data.survey.temp_records : static_cast<long>(records.size()),
                                      "temperature record", "temperature records"));
    out += ".</p>\n";
    if (plan.many_years())
        out += "<p class=\"summary\">The days from " + date_text(date_of_day(plan.first_day)) +
               " on are drawn in full below; each year before them is summed up under What happened" +
               (plan.year_pages ? ", with a page of its own." : ".") + "</p>\n";
    if (plan.year) {
        out +=
            "<p class=\"summary\">One year of the record: the report, <a href=\"" + file_href(plan.main_page) + "\">";
        append_escaped(out, plan.main_page);
        out += "</a>, draws the last year in full and sums up each year before it.</p>\n";
    }

    out += incident_summary(data, plan, plan.many_years() ? data.survey.incidents : incidents, told);
    if (!plan.year) problems_section(out, data);
    temperature_section(out, data, measured, by_day);

    section_open(out, "events", "Events, newest day first");
    out +=
        "<p class=\"key\"><span class=\"k alarm\">alarm "
        "stages</span> <span class=\"k reset\">resets</span> <span class=\"k door\">the kitchen door</span> "
        "<span class=\"k sensor\">sensors</span>; a day\u2019s switchings and its daily line are folded under "
        "it. While log lights is on a line carries the random adjustment [n], and in auto test the ticks (n) "
        "before it.</p>\n";
    if (days.empty()) out += "<p>Nothing logged.</p>\n";
    bool newest = true;
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        const Day& day = it->second;
        bool alarmed = day.incident || day.counts[static_cast<int>(Kind::alarm)] > 0 || !day.snapshots.empty();
        day_section(out, day, newest || alarmed, measured);
        newest = false;
    }
    out += "</section>\n";
    page_close(out);
    return out;
}
