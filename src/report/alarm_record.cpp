// The alarm's record read back, and the alarms of a directory from it and
// from HOUSE.LOG before it.
#include "report/report.h"

void take_record_line(AlarmRecordData& record, long number, std::string_view text) {
    AlarmRecordLine line;
    std::string what;
    if (!parse_record_line(text, line, what)) {
        record.problems.add(number, std::move(what));
        return;
    }
    if (record.first < 0)
        record.first = moment_of({line.local.month, line.local.day, line.local.year},
                                 line.local.hour * 3600 + line.local.minute * 60 + line.local.second);
    record.alarms.take(line);
}

std::vector<Incident> find_alarms(const ReportData& data) {
    const bool recorded = !data.record_name.empty() && data.record.first >= 0;
    LogIncidents told;
    long last = -1;
    for (const HouseEvent& e : data.house.events) {
        long t = event_moment(e);
        last = std::max(last, t);
        if (!recorded || t < data.record.first) told.take(e);
    }
    std::vector<Incident> out = told.finish(recorded ? data.record.first : last);
    if (!recorded) return out;
    for (Incident i : data.record.alarms.incidents()) {
        if (i.end_by == IncidentEnd::still_on) i.end = std::max(i.end, last);
        out.push_back(std::move(i));
    }
    return out;
}
