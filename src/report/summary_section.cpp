// The top of the page: each alarm of the record in one entry (when, which
// sensor started it and which joined, the stages reached, how it ended,
// how long it lasted, where to see it), then what went wrong with the
// record itself.
#include <algorithm>

#include "report/incidents.h"
#include "report/report.h"

namespace {

std::string duration_text(long seconds) {
    long d = seconds / 86400, h = seconds / 3600 % 24, m = seconds / 60 % 60, s = seconds % 60;
    if (d) return std::to_string(d) + " d " + std::to_string(h) + " h";
    if (h) return std::to_string(h) + " h " + std::to_string(m) + " min";
    if (m) return std::to_string(m) + " min " + std::to_string(s) + " s";
    return std::to_string(s) + " s";
}

std::string at(const HouseEvent& e, const HouseEvent& start) {
    std::string when = time_text(e.seconds);
    return e.date == start.date ? when : date_text(e.date) + " " + when;
}

std::string escaped(std::string_view text) {
    std::string out;
    append_escaped(out, text);
    return out;
}

const char* end_text(IncidentEnd end) {
    switch (end) {
        case IncidentEnd::quiet_delay: return "reset by the controller after the quiet delay";
        case IncidentEnd::f9: return "reset before the quiet delay had passed: F9";
        case IncidentEnd::restart: return "ended by a restart of the control loop (auto test toggled)";
        case IncidentEnd::still_on: return "still on at the end of the record";
    }
    return "";
}

void incident_entry(std::string& out, const Incident& i, const ReportData& data) {
    const HouseEvent& s = *i.start;
    out += std::string("<li class=\"incident") + (i.end == IncidentEnd::still_on ? " on" : "") + "\"><p><a href=\"#" +
           day_anchor(s.date) + "\">" + weekday_name(s.date) + " " + date_text(s.date) + " " + time_text(s.seconds) +
           "</a>, " + duration_text(i.seconds) + ": " +
           (i.started_by.empty() ? std::string("the siren stages, no sensor logged before them") : escaped(i.started_by)) +
           (i.without_clearance ? " (an entry without clearance: the door opened before \u201cOK\u201d)" : "") +
           "</p><ul>\n";
    if (!i.joined.empty()) {
        out += "<li>Joined by: ";
        for (size_t n = 0; n < i.joined.size(); ++n)
            out += (n ? "; " : "") + escaped(i.joined[n]->text) + " " + at(*i.joined[n], s);
        out += "</li>\n";
    }
    out += "<li>Stages: ";
    if (i.stages.empty()) out += "none reached";
    for (size_t n = 0; n < i.stages.size(); ++n) out += (n ? "; " : "") + escaped(i.stages[n]->text) + " " + at(*i.stages[n], s);
    if (i.bell_cycles)
        out += "; the door and window loops given up, the bell cycled " + std::to_string(i.bell_cycles) +
               (i.bell_cycles == 1 ? " time" : " times");
    out += "</li>\n<li>Ended: " + std::string(end_text(i.end)) + " at " + at(*i.end_line, s) + "</li>\n";
    // The snapshots saved from its start to its end.
    long from = event_moment(s) - 2, to = event_moment(*i.end_line);
    std::string shots;
    for (const Snapshot& shot : data.snapshots) {
        long t = day_number(shot.date) * 86400L + shot.seconds;
        if (t >= from && t <= to)
            shots += (shots.empty() ? "" : ", ") + std::string("<a href=\"#") + snapshot_anchor(shot) + "\">" +
                     escaped(shot.name) + "</a>";
    }
    if (!shots.empty()) out += "<li>Snapshots: " + shots + "</li>\n";
    out += archived_item(archived_between(data, from, to));
    out += "</ul></li>\n";
}

}  // namespace

std::string incident_summary(const ReportData& data, const std::vector<Incident>& incidents) {
    const auto& events = data.house.events;
    std::string out;
    section_open(out, "what-happened", "What happened");
    std::string span;
    if (!events.empty()) {
        auto [first, last] = std::minmax_element(events.begin(), events.end(), [](const HouseEvent& a, const HouseEvent& b) {
            return event_moment(a) < event_moment(b);
        });
        span = " from " + date_text(first->date) + " " + time_text(first->seconds) + " to " + date_text(last->date) + " " +
               time_text(last->seconds);
    }
    if (data.house_name.empty()) {
        out += "<p>No house.log: nothing to tell.</p>\n";
    } else if (incidents.empty()) {
        out += "<p>No alarm" + span + ".</p>\n";
    } else {
        long without = std::count_if(incidents.begin(), incidents.end(), [](const Incident& i) { return i.without_clearance; });
        out += "<p>" + std::to_string(incidents.size()) + (incidents.size() == 1 ? " alarm" : " alarms") + span +
               (without ? ", " + std::to_string(without) + " of them an entry without clearance" : "") + ".</p>\n";
        out += "<ol class=\"incidents\">\n";
        for (const Incident& i : incidents) incident_entry(out, i, data);
        out += "</ol>\n";
    }

    // What the record itself says went wrong.
    std::vector<std::string> faults;
    for (const auto& [first, last] : silent_days(events))
        faults.push_back(first == last ? "No line logged on " + date_text(date_of_day(first)) +
                                             " (the controller logs one every day at 01:00): it was not running"
                                       : "No line logged from " + date_text(date_of_day(first)) + " to " +
                                             date_text(date_of_day(last)) + " (" + std::to_string(last - first + 1) +
                                             " days): the controller was not running");
    std::vector<const HouseEvent*> back = clock_steps_back(events);
    for (size_t n = 0; n < back.size() && n < 3; ++n)
        faults.push_back("The clock went back: line " + grouped(back[n]->line) + " is dated " + date_text(back[n]->date) +
                         " " + time_text(back[n]->seconds) + ", before the line above it");
    if (back.size() > 3) faults.push_back("and " + std::to_string(back.size() - 3) + " more steps back of the clock");
    for (const std::string& p : problem_summaries(data)) faults.push_back(p);
    if (!faults.empty()) {
        out += "<h3>Faults in the record</h3>\n<ul class=\"faults\">\n";
        for (const std::string& f : faults) out += "<li>" + escaped(f) + "</li>\n";
        out += "</ul>\n";
    }
    return out + "</section>\n";
}
