// The whole record surveyed a line at a time: what every page says of all
// of it, and the alarms, from the alarm's record from its first line on and
// from HOUSE.LOG before it.
#include "report/report.h"

namespace {

bool recorded(const ReportData& data) { return !data.record_name.empty() && data.record.first >= 0; }

}  // namespace

void RecordSurvey::take_day(long day, int year) {
    // drawn_from follows the latest day only, so a line dated earlier than one already taken can
    // widen first_day but never pulls last_day or drawn_from back.
    if (empty() || day > last_day) {
        if (empty()) first_day = day;
        last_day = day;
        drawn_from = year_before(day);
    }
    first_day = std::min(first_day, day);
    // Most lines fall in the newest year seen, and this test spares them the insert.
    if (years.empty() || *years.rbegin() != year) years.insert(year);
}

void survey_event(ReportData& data, const HouseEvent& e) {
    RecordSurvey& s = data.survey;
    s.house.take(e);
    s.take_day(s.house.previous / 86400, e.date.year);
    // From the record's first moment on, its own alarms count, so later events stay out of told
    // and no alarm is listed from both sources. This needs data.record filled before the first
    // event is surveyed.
    if (!recorded(data) || s.house.previous < data.record.first) s.told.take(e);
}

void survey_record(ReportData& data, const TempRecord& r) {
    ++data.survey.temp_records;
    data.survey.take_date(r.date);
}

void finish_survey(ReportData& data) {
    RecordSurvey& s = data.survey;
    long last = s.house.events ? s.house.last : -1;
    s.incidents = s.told.finish(recorded(data) ? data.record.first : last);
    std::vector<Incident>& from_record = data.record.alarms.incidents();
    if (recorded(data)) {
        s.incidents.reserve(s.incidents.size() + from_record.size());
        for (Incident& i : from_record) {
            // An alarm the record leaves open lasts at least to the last house event: an end of
            // 5000 with last at 9000 becomes 9000. With no events last is -1 and the end stays.
            if (i.end_by == IncidentEnd::still_on) i.end = std::max(i.end, last);
            s.incidents.push_back(std::move(i));
        }
    }
    // Swapping with an empty vector gives the memory back, which clear() would not promise.
    std::vector<Incident>().swap(from_record);
    for (const Incident& i : s.incidents) s.take_date(date_of_moment(i.start));
}

void survey_all(ReportData& data) {
    for (const HouseEvent& e : data.house.events) survey_event(data, e);
    for (const TempRecord& r : data.temps.records) survey_record(data, r);
    finish_survey(data);
}

long year_before(long day) {
    LogDate d = date_of_day(day);
    // 29 February has no counterpart a year earlier, so 2-29-2024 gives 3-1-2023; 3-15-2024 simply
    // gives 3-15-2023.
    LogDate before = d.month == 2 && d.day == 29 ? LogDate{3, 1, d.year - 1} : LogDate{d.month, d.day, d.year - 1};
    return day_number(before);
}

std::vector<Incident> incidents_of(const ReportData& data, const PagePlan& plan) {
    std::vector<Incident> out;
    for (const Incident& i : data.survey.incidents)
        if (plan.holds(i)) out.push_back(i);
    return out;
}
