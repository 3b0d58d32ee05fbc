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

// A moment of an alarm: its time, and its date too when that is not the
// day the alarm began.
std::string at(long moment, long start) {
    std::string when = time_text(seconds_of_moment(moment));
    return moment / 86400 == start / 86400 ? when : date_text(date_of_moment(moment)) + " " + when;
}

std::string escaped(std::string_view text) {
    std::string out;
    append_escaped(out, text);
    return out;
}

std::string end_text(const Incident& i) {
    switch (i.end_by) {
        case IncidentEnd::reset:
            // Told from HOUSE.LOG, a reset sooner than the quiet delay is taken for F9.
            if (i.from_log && i.why == ResetCause::f9) return "reset before the quiet delay had passed: F9";
            return reset_cause_text(i.why);
        case IncidentEnd::disarmed: return "the house disarmed by its clearance, no siren sounding";
        case IncidentEnd::new_record: return "the logs started anew (Alt-0)";
        case IncidentEnd::still_on: return "still on at the end of the record";
    }
    return "";
}

// How it began: the sensors that started it, in one line as the log has them.
std::string started_text(const Incident& i) {
    if (i.started_by.empty())
        return i.without_clearance ? "the entry without clearance, still latched: the sirens again"
                                   : "the siren stages, no sensor logged before them";
    std::string out;
    for (int n : i.started_by) out += (out.empty() ? "" : " ") + std::string(Sensor_words[n].active_event);
    return escaped(out);
}

std::string clearance_note(const Incident& i) {
    if (i.without_clearance) return " (an entry without clearance: the door opened as the clearance showed 4, before \u201cOK\u201d)";
    if (i.clearance == Clearance::counting) return " (the door unlocked, and opened before its clearance showed \u201cOK\u201d)";
    if (i.clearance == Clearance::ok) return " (the door unlocked, and opened in the cycle its clearance showed \u201cOK\u201d)";
    return "";
}

void incident_entry(std::string& out, const Incident& i, const ReportData& data) {
    LogDate day = date_of_moment(i.start);
    out += std::string("<li class=\"incident") + (i.end_by == IncidentEnd::still_on ? " on" : "") + "\"><p><a href=\"#" +
           day_anchor(day) + "\">" + weekday_name(day) + " " + date_text(day) + " " +
           time_text(seconds_of_moment(i.start)) + "</a>, " + duration_text(i.end - i.start) + ": " + started_text(i) +
           clearance_note(i) + (i.rehearsal ? " \u2014 a rehearsal (a test mode on)" : "") + "</p><ul>\n";
    if (!i.joined.empty()) {
        out += "<li>Joined by: ";
        for (size_t n = 0; n < i.joined.size(); ++n)
            out += (n ? "; " : "") + escaped(Sensor_words[i.joined[n].sensor].active_event) + " " + at(i.joined[n].at, i.start);
        out += "</li>\n";
    }
    out += "<li>Stages: ";
    if (i.stages.empty()) out += "none reached" + (i.highest_level ? " at alarm level " + std::to_string(i.highest_level) : "");
    for (size_t n = 0; n < i.stages.size(); ++n)
        out += (n ? "; " : "") + escaped(stage_event(i.stages[n].stage).text) + " " + at(i.stages[n].at, i.start);
    if (i.bell_cycles)
        out += "; the door and window loops given up, the bell cycled " + std::to_string(i.bell_cycles) +
               (i.bell_cycles == 1 ? " time" : " times");
    out += "</li>\n<li>Ended: " + end_text(i) + " at " + at(i.end, i.start) + "</li>\n";
    // The snapshots saved from its start to its end.
    long from = i.start - 2, to = i.end;
    std::string shots;
    for (const Snapshot& shot : data.snapshots) {
        long t = moment_of(shot.date, shot.seconds);
        if (t >= from && t <= to)
            shots += (shots.empty() ? "" : ", ") + std::string("<a href=\"#") + snapshot_anchor(shot) + "\">" +
                     escaped(shot.name) + "</a>";
    }
    if (!shots.empty()) out += "<li>Snapshots: " + shots + "</li>\n";
    out += archived_item(archived_between(data, from, to));
    out += "</ul></li>\n";
}

// Which record the alarms are told from.
std::string source_text(const ReportData& data, const std::vector<Incident>& incidents) {
    bool recorded = !data.record_name.empty() && data.record.first >= 0;
    bool told_from_log = std::any_of(incidents.begin(), incidents.end(), [](const Incident& i) { return i.from_log; });
    const auto& events = data.house.events;
    bool log_before = recorded && std::any_of(events.begin(), events.end(),
                                              [&](const HouseEvent& e) { return event_moment(e) < data.record.first; });
    if (!recorded)
        return "Told from " + escaped(data.house_name) +
               " alone: the directory has no alarm record (a release before it), so how the door clearance stood "
               "is reckoned from the times.";
    std::string record = escaped(data.record_name);
    if (!log_before && !told_from_log) return "Told from the alarm record, " + record + ".";
    long first = data.record.first;
    return "Told from " + escaped(data.house_name) + " until " + date_text(date_of_moment(first)) + " " +
           time_text(seconds_of_moment(first)) + ", and from the alarm record, " + record + ", since.";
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
    if (data.house_name.empty() && data.record_name.empty()) {
        out += "<p>No house.log: nothing to tell.</p>\n";
    } else if (incidents.empty()) {
        out += "<p>No alarm" + span + ". " + source_text(data, incidents) + "</p>\n";
    } else {
        long without = std::count_if(incidents.begin(), incidents.end(), [](const Incident& i) { return i.without_clearance; });
        out += "<p>" + std::to_string(incidents.size()) + (incidents.size() == 1 ? " alarm" : " alarms") + span +
               (without ? ", " + std::to_string(without) + " of them an entry without clearance" : "") + ". " +
               source_text(data, incidents) + "</p>\n";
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
