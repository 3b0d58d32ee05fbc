// The page: a summary, the lines that could not be read, the temperatures,
// and the events day by day, newest day first, with the snapshots among them.
#include <algorithm>
#include <map>

#include "report/report.h"

namespace {

enum class Kind { alarm, reset, door, sensor, switching, daily, other };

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

std::string count_text(size_t n, const char* one, const char* more) {
    return std::to_string(n) + " " + (n == 1 ? one : more);
}

bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }
bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

Kind kind_of(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    for (const char* stage : {"Bell activated.", "Bell + Horn1 activated.", "Bell + Horn1 + Horn2 activated.",
                              "Aux alarm activated.", "Cycle bell."})
        if (text == stage) return Kind::alarm;
    if (text == "System reset.") return Kind::reset;
    if (starts_with(text, "Kitchen Door")) return Kind::door;
    if (text.find("OPEN.") != std::string_view::npos || text.find("MOTION ") != std::string_view::npos ||
        text.find("closed.") != std::string_view::npos || starts_with(text, "Clear "))
        return Kind::sensor;
    if (text == "System OK" || starts_with(text, "All lights turned off.")) return Kind::daily;
    if (ends_with(text, " on.") || ends_with(text, " off.")) return Kind::switching;
    return Kind::other;
}

bool folded(Kind k) { return k == Kind::switching || k == Kind::daily; }

const char* const Weekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

struct Day {
    LogDate date;
    std::vector<const HouseEvent*> events;  // file order
    std::vector<const Snapshot*> snapshots;
    int counts[7] = {};
};

void event_line(std::string& out, const HouseEvent& e, Kind k) {
    out += "<li class=\"";
    out += Kinds[static_cast<int>(k)].css;
    out += "\"><span class=\"t\">" + time_text(e.seconds) + "</span> ";
    if (!e.ticks.empty()) out += "<span class=\"f\">(" + e.ticks + ")</span> ";
    if (!e.random.empty()) out += "<span class=\"f\">[" + e.random + "]</span> ";
    append_escaped(out, e.text);
    out += "</li>\n";
}

void snapshot_block(std::string& out, const Snapshot& s, const Day& day, size_t at) {
    out += "<li class=\"snap\"><div class=\"shot\"><div class=\"cap\">";
    append_escaped(out, s.name);
    out += " \u2014 " + time_text(s.seconds) + " " + date_text(s.date);
    out += s.clock_from_screen ? " (the screen's clock)" : " (the file's time: the screen shows no clock)";
    out += "</div>" + screen_html(s.page) + "</div><div class=\"around\"><div class=\"cap\">Around this moment</div><ol>";
    size_t from = at >= 3 ? at - 3 : 0, to = std::min(day.events.size(), at + 4);
    for (size_t i = from; i < to; ++i) event_line(out, *day.events[i], kind_of(day.events[i]->text));
    if (from == to) out += "<li class=\"other\">no logged events that day</li>";
    out += "</ol></div></li>\n";
}

void day_section(std::string& out, const Day& day, bool open) {
    out += std::string("<details class=\"day\"") + (open ? " open=\"open\"" : "") + "><summary><b>" +
           Weekdays[weekday(day.date)] + " " + date_text(day.date) + "</b>";
    std::string parts;
    for (int k = 0; k < 7; ++k)
        if (day.counts[k]) parts += (parts.empty() ? "" : ", ") + count_text(day.counts[k], Kinds[k].one, Kinds[k].more);
    if (!day.snapshots.empty())
        parts += (parts.empty() ? "" : ", ") + count_text(day.snapshots.size(), "snapshot", "snapshots");
    out += " <span class=\"sum\">" + parts + "</span></summary>\n<ol class=\"log\">\n";

    // Each snapshot goes before the first line logged at or after its moment.
    std::vector<const Snapshot*> shots = day.snapshots;
    std::stable_sort(shots.begin(), shots.end(), [](const Snapshot* a, const Snapshot* b) { return a->seconds < b->seconds; });
    size_t next_shot = 0;
    for (size_t i = 0; i <= day.events.size(); ++i) {
        while (next_shot < shots.size() && (i == day.events.size() || day.events[i]->seconds >= shots[next_shot]->seconds))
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
    out += "<section id=\"problems\"><h2>Not read</h2><ul>\n";
    for (const std::string& p : data.file_problems) {
        out += "<li>";
        append_escaped(out, p);
        out += "</li>\n";
    }
    size_t summary = 0;
    for (const auto& [name, problems] : {std::pair{&data.house_name, &data.house.problems}, {&data.temp_name, &data.temps.problems}}) {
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

void temperature_section(std::string& out, const ReportData& data) {
    out += "<section id=\"temperatures\"><h2>Temperatures</h2>\n";
    const auto& records = data.temps.records;
    if (records.empty()) {
        out += data.temp_name.empty() ? "<p>No TEMP.LOG.</p>" : "<p>No temperature records.</p>";
        out += "</section>\n";
        return;
    }
    out += temperature_chart(records);
    out += "<details class=\"table\"><summary>The " + std::to_string(records.size()) +
           " records as a table (degrees F)</summary>\n<table><thead><tr><th rowspan=\"2\">Date</th><th "
           "rowspan=\"2\">Time</th><th colspan=\"4\">Thermistors</th><th colspan=\"4\">LM335</th></tr><tr>";
    for (int set = 0; set < 2; ++set)
        for (const char* place : Temp_place_names) out += std::string("<th>") + place + "</th>";
    out += "</tr></thead><tbody>\n";
    for (const TempRecord& r : records) {
        out += "<tr><td>" + date_text(r.date) + "</td><td>" + time_text(r.seconds) + "</td>";
        for (int v : r.therm) out += "<td>" + std::to_string(v) + "</td>";
        for (int v : r.lm335) out += "<td>" + std::to_string(v) + "</td>";
        out += "</tr>\n";
    }
    out += "</tbody></table></details></section>\n";
}

const char* const Page_style = R"(
body{font:15px/1.4 system-ui,"DejaVu Sans",Arial,sans-serif;margin:1em auto;max-width:1400px;padding:0 1em;color:#111;background:#fff}
h1{font-size:1.5em;margin:.2em 0}h2{font-size:1.2em;border-bottom:1px solid #999;margin-top:1.2em}
.summary{color:#333}
#problems li{color:#8a1c1c;font-family:"DejaVu Sans Mono",Consolas,monospace;font-size:.9em}
details.day{border:1px solid #ccc;border-radius:4px;margin:.4em 0;padding:.2em .6em}
details.day>summary{cursor:pointer;padding:.2em 0}
.sum{color:#555;font-size:.9em}
ol.log{list-style:none;margin:.3em 0;padding:0}
ol.log li,.around li{font-family:"DejaVu Sans Mono",Consolas,"Courier New",monospace;font-size:13px;padding:1px 4px;border-left:4px solid transparent}
.t{color:#555}.f{color:#777}
.key{font-size:.9em;color:#333}.k{padding:0 .4em;border-left:4px solid #999}
.k.alarm,li.alarm{background:#fde2e2;border-left-color:#c00;color:#900;font-weight:bold}
.k.reset,li.reset{background:#e3ecfb;border-left-color:#2456b3;color:#173f8a}
.k.door,li.door{background:#fff1d0;border-left-color:#c78a00;color:#6b4a00}
li.sensor{border-left-color:#999}
li.switch,li.daily,li.other{color:#444}
details.routine{margin:.2em 0 .4em 1em;font-size:.95em}
li.snap{display:flex;flex-wrap:wrap;gap:1em;align-items:flex-start;margin:.6em 0;border:0}
.shot .cap,.around .cap{font-family:system-ui,"DejaVu Sans",Arial,sans-serif;font-size:12px;color:#333;margin-bottom:2px}
.around{min-width:24em;flex:1}.around ol{list-style:none;padding:0;margin:0}
pre.screen{font-family:"DejaVu Sans Mono","Liberation Mono",Consolas,"Courier New",monospace;font-size:13px;line-height:1.15;background:#000;color:#AAAAAA;margin:0;padding:4px;display:inline-block;-webkit-print-color-adjust:exact;print-color-adjust:exact}
pre.screen i{font-style:normal;display:inline-block;width:1ch;text-align:center;overflow:hidden;vertical-align:top}
@keyframes blink{50%{color:transparent}}
svg.chart{width:100%;max-width:1000px;height:auto;background:#fff}
svg.chart .grid line{stroke:#ddd;stroke-width:1}
svg.chart text{font:12px system-ui,"DejaVu Sans",Arial,sans-serif;fill:#333}
svg.chart .frame{fill:none;stroke:#888}
svg.chart path,svg.chart .legend line{fill:none;stroke-width:2;stroke-linejoin:round}
svg.chart .therm{stroke-dasharray:6 3}
table{border-collapse:collapse;font-size:13px}td,th{border:1px solid #ccc;padding:1px 6px;text-align:right}
@media print{body{max-width:none;font-size:11pt}details.day{break-inside:auto}li.snap{break-inside:avoid}
 svg.chart{break-inside:avoid}li.alarm,li.reset,li.door,.k{-webkit-print-color-adjust:exact;print-color-adjust:exact}}
)";

}  // namespace

std::string report_page(const ReportData& data) {
    std::map<long, Day> days;
    for (const HouseEvent& e : data.house.events) {
        Day& day = days[day_number(e.date)];
        day.date = e.date;
        day.events.push_back(&e);
        ++day.counts[static_cast<int>(kind_of(e.text))];
    }
    for (const Snapshot& s : data.snapshots) {
        Day& day = days[day_number(s.date)];
        day.date = s.date;
        day.snapshots.push_back(&s);
    }

    std::string out;
    out.reserve(256 + data.house.events.size() * 96 + data.temps.records.size() * 160 + data.snapshots.size() * 12000);
    out += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n<title>House report: ";
    append_escaped(out, data.dir);
    out += "</title>\n<style>";
    out += Page_style;
    out += screen_styles(data.snapshots);
    out += "</style>\n</head>\n<body>\n<h1>House report</h1>\n<p class=\"summary\">";
    append_escaped(out, data.dir);
    out += ": ";
    if (data.house_name.empty()) out += "no HOUSE.LOG";
    else out += count_text(data.house.events.size(), "event", "events");
    if (!days.empty())
        out += " on " + count_text(days.size(), "day", "days") + ", " + date_text(days.begin()->second.date) + " to " +
               date_text(days.rbegin()->second.date);
    out += "; " + count_text(data.snapshots.size(), "snapshot", "snapshots") + "; ";
    out += data.temp_name.empty() ? "no TEMP.LOG"
                                  : count_text(data.temps.records.size(), "temperature record", "temperature records");
    out += ".</p>\n";

    problems_section(out, data);
    temperature_section(out, data);

    out += "<section id=\"events\"><h2>Events, newest day first</h2>\n<p class=\"key\"><span class=\"k alarm\">alarm "
           "stages</span> <span class=\"k reset\">resets</span> <span class=\"k door\">the kitchen door</span> "
           "<span class=\"k sensor\">sensors</span>; a day\u2019s switchings and its daily line are folded under "
           "it. While log lights is on a line carries the random adjustment [n], and in auto test the ticks (n) "
           "before it.</p>\n";
    if (days.empty()) out += "<p>Nothing logged.</p>\n";
    bool newest = true;
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        const Day& day = it->second;
        bool alarmed = day.counts[static_cast<int>(Kind::alarm)] > 0 || !day.snapshots.empty();
        day_section(out, day, newest || alarmed);
        newest = false;
    }
    out += "</section>\n</body>\n</html>\n";
    return out;
}
