// The alarm's record read back.
#include "report/report.h"

// A line that does not parse becomes a numbered problem and changes nothing else.
void take_record_line(AlarmRecordData& record, long number, std::string_view text) {
    AlarmRecordLine line;
    std::string what;
    if (!parse_record_line(text, line, what)) {
        record.problems.add(number, std::move(what));
        return;
    }
    // Negative means unset: the first line that parses fixes the start.
    if (record.first < 0)
        record.first = moment_of({line.local.month, line.local.day, line.local.year},
                                 line.local.hour * 3600 + line.local.minute * 60 + line.local.second);
    record.alarms.take(line);
}
