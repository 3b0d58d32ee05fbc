// The top of the page: each alarm of the record in one entry (when, which
// sensor started it and which joined, the stages reached, how it ended,
// how long it lasted, where to see it), over many years only those of the
// last year and each year before summed up, then what went wrong with the
// record itself.
#include <algorithm>

#include "report/incidents.h"
#include "report/report.h"

namespace {

// The two largest units that apply are kept and the rest is cut off, not rounded: 93784 seconds
// come out as 1 day, 2 hours, 3 minutes and 4 seconds and print as "1 d 2 h", 3725 as "1 h 2 min".
// Zero gives "0 s".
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
    // Whole days are compared, not the time passed: a sensor that joins at 00:00:05 an alarm begun
    // at 23:59:50 gets its date, though 15 seconds lie between them.
    return moment / 86400 == start / 86400 ? when : date_text(date_of_moment(moment)) + " " + when;
}

// append_escaped takes each byte from 0x7F up as a CP437 character, so text that is already UTF-8
// or already escaped must not go through here again.
std::string escaped(std::string_view text) {
    std::string out;
    append_escaped(out, text);
    return out;
}

// The text serves twice: incident_entry puts " at " and the time after it, and year_item counts
// equal texts. A time or number written into it here would split that tally into entries of one
// each.
std::string end_text(const Incident& i) {
    switch (i.end_by) {
        // Both conditions must hold; an F9 reset told from the alarm record falls through to the
        // general wording for its cause.
        case IncidentEnd::reset:
            // Told from HOUSE.LOG, a reset sooner than the quiet delay is taken for F9.
            if (i.from_log && i.why == ResetCause::f9) return "reset before the quiet delay had passed: F9";
            return reset_cause_text(i.why);
        case IncidentEnd::disarmed: return "the house disarmed by its clearance, no siren sounding";
        case IncidentEnd::new_record: return "the logs started anew (Alt-0)";
        case IncidentEnd::still_on: return "still on at the end of the record";
    }
    // Reached by no enumerator listed above. The switch has no default, so a compiler that warns
    // about unhandled enumerators can point out a new kind of ending.
    return "";
}

// How it began: the sensors that started it, in one line as the log has them.
std::string started_text(const Incident& i) {
    // These two fixed texts stand in when no sensor is named, so the entry and the year's tally
    // have words for every alarm.
    if (i.started_by.empty())
        return i.without_clearance ? "the entry without clearance, still latched: the sirens again"
                                   : "the siren stages, no sensor logged before them";
    // Several sensors are parted by a space alone, and the whole line is one tally key: the same
    // two sensors in another order count as a different start.
    std::string out;
    for (int n : i.started_by) out += (out.empty() ? "" : " ") + std::string(Sensor_words[n].active_event);
    return escaped(out);
}

// The curly quotes here are UTF-8 of three bytes each, so the note is added to the page as it is;
// passed through escaped() each byte would turn into a character of its own. An entry without
// clearance is tested first and wins over the clearance state.
std::string clearance_note(const Incident& i) {
    if (i.without_clearance)
        return " (an entry without clearance: the door opened as the clearance showed 4, before \u201cOK\u201d)";
    if (i.clearance == Clearance::counting)
        return " (the door unlocked, and opened before its clearance showed \u201cOK\u201d)";
    if (i.clearance == Clearance::ok)
        return " (the door unlocked, and opened in the cycle its clearance showed \u201cOK\u201d)";
    return "";
}

// Appends one complete list item to out. The heading links to the day's anchor, so the caller
// passes alarms whose day the plan holds; texts from the tables and file names are escaped here,
// the rest is markup or wording of this file.
void incident_entry(std::string& out, const Incident& i, const ReportData& data, const PagePlan& plan) {
    LogDate day = date_of_moment(i.start);
    out += std::string("<li class=\"incident") + (i.end_by == IncidentEnd::still_on ? " on" : "") +
           "\"><p><a href=\"#" + day_anchor(day) + "\">" + weekday_name(day) + " " + date_text(day) + " " +
           time_text(seconds_of_moment(i.start)) + "</a>, " + duration_text(i.end - i.start) + ": " + started_text(i) +
           clearance_note(i) + (i.rehearsal ? " \u2014 a rehearsal (a test mode on)" : "") + "</p><ul>\n";
    if (!i.joined.empty()) {
        out += "<li>Joined by: ";
        for (size_t n = 0; n < i.joined.size(); ++n)
            out += (n ? "; " : "") + escaped(Sensor_words[i.joined[n].sensor].active_event) + " " +
                   at(i.joined[n].at, i.start);
        out += "</li>\n";
    }
    out += "<li>Stages: ";
    // With no stage the highest level is still told, if it is not zero: level 2 gives "none
    // reached at alarm level 2". The loop after it then has nothing to add.
    if (i.stages.empty())
        out += "none reached" + (i.highest_level ? " at alarm level " + std::to_string(i.highest_level) : "");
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
        // Both ends count: an alarm from moment 1000 to 1300 takes in snapshots from 998 to 1300.
        // The plan is asked as well, since a link to a snapshot of a day it does not hold would
        // lead nowhere on this page.
        if (t >= from && t <= to && plan.holds(day_number(shot.date)))
            shots += (shots.empty() ? "" : ", ") + std::string("<a href=\"#") + snapshot_anchor(shot) + "\">" +
                     escaped(shot.name) + "</a>";
    }
    if (!shots.empty()) out += "<li>Snapshots: " + shots + "</li>\n";
    out += archived_item(archived_between(data, from, to));
    out += "</ul></li>\n";
}

// Which record the alarms are told from.
std::string source_text(const ReportData& data, const std::vector<Incident>& incidents, const LogFacts& facts) {
    bool recorded = !data.record_name.empty() && data.record.first >= 0;
    bool told_from_log = std::any_of(incidents.begin(), incidents.end(), [](const Incident& i) { return i.from_log; });
    // facts.events is tested before facts.first is compared, as the first moment means nothing
    // when no line was logged.
    bool log_before = recorded && facts.events && facts.first < data.record.first;
    if (!recorded)
        return "Told from " + escaped(data.house_name) +
               " alone: the directory has no alarm record (a release before it), so how the door clearance stood "
               "is reckoned from the times.";
    std::string record = escaped(data.record_name);
    // The record is named alone when the log reaches back no further and no alarm was told from
    // it. Otherwise the sentence names both, divided at the record's first moment.
    if (!log_before && !told_from_log) return "Told from the alarm record, " + record + ".";
    long first = data.record.first;
    return "Told from " + escaped(data.house_name) + " until " + date_text(date_of_moment(first)) + " " +
           time_text(seconds_of_moment(first)) + ", and from the alarm record, " + record + ", since.";
}

std::string moment_text(long moment) {
    return date_text(date_of_moment(moment)) + " " + time_text(seconds_of_moment(moment));
}

std::string plural(long n, const char* one, const char* more) {
    return std::to_string(n) + " " + (n == 1 ? one : more);
}

// "Upstairs window OPEN. (36), MOTION in kitchen. (1)": each text with how
// often it came, most often first.
std::string tally_text(const std::vector<std::string>& texts) {
    // A vector searched in order, not a map, keeps the texts in the order they first came, which
    // the sort below relies on.
    std::vector<std::pair<std::string, long>> tally;
    for (const std::string& t : texts) {
        auto at = std::find_if(tally.begin(), tally.end(), [&](const auto& entry) { return entry.first == t; });
        if (at == tally.end()) tally.push_back({t, 1});
        else ++at->second;
    }
    // Stable, so texts with equal counts stay in order of first appearance: B, A, A, C gives "A
    // (2), B (1), C (1)".
    std::stable_sort(tally.begin(), tally.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string out;
    for (const auto& [text, n] : tally) out += (out.empty() ? "" : ", ") + text + " (" + std::to_string(n) + ")";
    return out;
}

// The alarms' count, with those without clearance.
std::string alarms_text(const std::vector<Incident>& incidents) {
    long without =
        std::count_if(incidents.begin(), incidents.end(), [](const Incident& i) { return i.without_clearance; });
    return plural(static_cast<long>(incidents.size()), "alarm", "alarms") +
           (without ? ", " + std::to_string(without) + " of them an entry without clearance" : "");
}

}  // namespace

// Builds the section in page order: the alarms, the earlier years, the faults. The incidents are
// taken as given and counted whole; the plan decides which of them get an entry of their own.
std::string incident_summary(const ReportData& data, const PagePlan& plan, const std::vector<Incident>& incidents,
                             const LogFacts& facts) {
    std::string out;
    section_open(out, "what-happened", "What happened");
    // Left empty when nothing was logged, so the first and last moments are not read without an
    // event behind them.
    std::string span = facts.events ? " from " + moment_text(facts.first) + " to " + moment_text(facts.last) : "";
    if (data.house_name.empty() && data.record_name.empty()) {
        out += "<p>No house.log: nothing to tell.</p>\n";
    } else if (incidents.empty()) {
        out += "<p>No alarm" + span + ". " + source_text(data, incidents, facts) + "</p>\n";
    } else {
        out += "<p>" + alarms_text(incidents) + span + ". " + source_text(data, incidents, facts) + "</p>\n";
        // Many years: those of the days drawn in full are told in full.
        std::vector<const Incident*> told;
        // Pointers into the caller's vector, not copies; they hold because incidents is not
        // changed while the section is built.
        for (const Incident& i : incidents)
            if (plan.holds(i)) told.push_back(&i);
        if (plan.many_years()) {
            LogDate since = date_of_day(plan.first_day);
            out += std::string("<h3>Since ") + weekday_name(since) + " " + date_text(since) + "</h3>\n";
            if (told.empty()) out += "<p>No alarm.</p>\n";
        }
        if (!told.empty()) {
            out += "<ol class=\"incidents\">\n";
            for (const Incident* i : told) incident_entry(out, *i, data, plan);
            out += "</ol>\n";
        }
    }
    if (plan.many_years()) {
        out += "<h3>The years before " + date_text(date_of_day(plan.first_day)) + "</h3>\n<ul class=\"years\">\n";
        // Each item goes in unescaped, so it has to be a finished list item such as year_item
        // returns.
        for (const std::string& item : plan.earlier_years) out += item;
        out += "</ul>\n";
    }

    // What the record itself says went wrong.
    std::vector<std::string> faults;
    // Each pair is a span with both ends silent, hence the added one: days 100 to 102 are 3 days.
    // A span of one day gets a sentence of its own.
    for (const auto& [first, last] : facts.silent_days())
        faults.push_back(first == last ? "No line logged on " + date_text(date_of_day(first)) +
                                             " (the controller logs one every day at 01:00): it was not running"
                                       : "No line logged from " + date_text(date_of_day(first)) + " to " +
                                             date_text(date_of_day(last)) + " (" + std::to_string(last - first + 1) +
                                             " days): the controller was not running");
    for (const LogFacts::StepBack& back : facts.steps_back)
        faults.push_back("The clock went back: line " + grouped(back.line) + " is dated " + date_text(back.date) + " " +
                         time_text(back.seconds) + ", before the line above it");
    // steps_back may hold fewer entries than were counted; with 10 listed of 12, this adds "and 2
    // more steps back of the clock".
    if (facts.steps_back_count > static_cast<long>(facts.steps_back.size()))
        faults.push_back("and " + std::to_string(facts.steps_back_count - static_cast<long>(facts.steps_back.size())) +
                         " more steps back of the clock");
    // problem_summaries is given no plan and cannot be narrowed to a year, so its findings are
    // left off a page made for a single year.
    if (!plan.year)
        for (const std::string& p : problem_summaries(data)) faults.push_back(p);
    if (!faults.empty()) {
        out += "<h3>Faults in the record</h3>\n<ul class=\"faults\">\n";
        // Escaping happens here for all faults at once, so whatever is pushed above must be plain
        // text without markup.
        for (const std::string& f : faults) out += "<li>" + escaped(f) + "</li>\n";
        out += "</ul>\n";
    }
    return out + "</section>\n";
}

// The alarms are chosen by the plan, but the line counts, silent days and temperatures cover
// everything in data. The caller must therefore pass data that holds this year's events and
// records alone.
std::string year_item(const ReportData& data, const PagePlan& year, const std::string& page) {
    std::vector<Incident> alarms = incidents_of(data, year);
    LogFacts facts = facts_of(data.house.events);
    std::string name = std::to_string(year.year);
    // The year is cut to the days surveyed: a year of days 365 to 729 in a survey of days 400 to
    // 900 is shown as 400 to 729.
    long first = std::max(year.first_day, data.survey.first_day), last = std::min(year.last_day, data.survey.last_day);
    std::string out = "<li><p><b>";
    if (page.empty()) out += name;
    else out += "<a href=\"" + file_href(page) + "\">" + name + "</a>";
    out += "</b>, " + date_text(date_of_day(first)) + " to " + date_text(date_of_day(last)) + ": ";
    if (alarms.empty()) {
        out += "no alarm.";
    } else {
        long rehearsals = std::count_if(alarms.begin(), alarms.end(), [](const Incident& i) { return i.rehearsal; });
        std::vector<std::string> started, ended;
        for (const Incident& i : alarms) started.push_back(started_text(i)), ended.push_back(end_text(i));
        // The first and last alarm are read from the ends of the vector, which relies on
        // incidents_of giving them in order of time; the branch above has ruled out an empty one.
        out += alarms_text(alarms) + (rehearsals ? ", " + plural(rehearsals, "rehearsal", "rehearsals") : "") +
               "; the first " + moment_text(alarms.front().start) + ", the last " + moment_text(alarms.back().start) +
               ". Started by: " + tally_text(started) + ". Ended: " + tally_text(ended) + ".";
    }
    out += "</p><p>" + plural(facts.events, "line", "lines") + " logged on " +
           plural(static_cast<long>(facts.days.size()), "day", "days");
    long silent = 0;
    for (const auto& [from, to] : facts.silent_days()) silent += to - from + 1;
    if (silent) out += " (none on " + plural(silent, "day", "days") + " between them)";
    const auto& records = data.temps.records;
    out += "; " + plural(static_cast<long>(records.size()), "temperature record", "temperature records");
    MeasuredSeries shown = one_set_per_place(measured_series(records));
    std::string ranges;
    // Runs from the last place down to 0: the test compares p before lowering it, so the body sees
    // Temp_places - 1 first.
    for (int p = Temp_places; p-- > 0;) {
        if (!shown.lm335[p] && !shown.therm[p]) continue;
        // Starting values beyond any reading, so the first record replaces both: 61, 58 and 70
        // give 58 to 70. A place marked as shown therefore needs at least one record.
        int lo = 1 << 20, hi = -(1 << 20);
        for (const TempRecord& r : records) {
            // One series is used for the whole place, the lm335 one where it is shown, so the
            // range does not mix two sensors.
            int v = shown.lm335[p] ? r.lm335[p] : r.therm[p];
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
        ranges += (ranges.empty() ? "" : ", ") + std::string(Temp_place_names[p]) + " " + std::to_string(lo) + " to " +
                  std::to_string(hi) + "\u00B0F";
    }
    if (!ranges.empty()) out += ": " + ranges;
    return out + ".</p></li>\n";
}
