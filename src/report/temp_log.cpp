/*
 * Turns the lines of a temperature log into records, and each line that does not fit into a
 * problem under its line number. A whole buffer goes through a LineReader, which hands its lines
 * one by one to the same entry point that a caller reading a file in pieces can use. There a line
 * is split at its commas, then its fields are checked from left to right, and the first that fails
 * ends the work on that line. Reader and parser report into the one problem list of the log.
 */
#include "report/temp_log.h"

#include <string>

// In the order of the readings on a line, since the same index picks a name here and a value in
// therm or lm335.
const char* const Temp_place_names[Temp_places] = {"basement", "1st floor", "2nd floor", "outside"};

namespace {

const char* const Heading = "\"Ref: basement, 1st floor, 2nd floor, outside.\"";
// Time and date, then two sets of a tag and four readings: 2 + 2 * 5.
constexpr size_t Fields = 12;

// The fields of a comma-separated line, strings still in their quotes.
// False when a quote is left open.
bool split_fields(std::string_view line, std::vector<std::string_view>& fields) {
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // A comma between quotes belongs to the text, so the quotes are tracked along the whole
        // line.
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ',' && !quoted) {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    // What follows the last comma is a field too, even when empty: "a,b," gives three.
    fields.push_back(line.substr(start));
    return !quoted;
}

bool string_field(std::string_view field, std::string_view& text) {
    // The size test comes first because a lone quote is both front and back, and size() - 2 would
    // wrap around.
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') return false;
    text = field.substr(1, field.size() - 2);
    return text.find('"') == std::string_view::npos;
}

// A whole number of 16 bits, with a minus sign for negative values and no
// blanks.
bool number_field(std::string_view field, int& value) {
    size_t at = !field.empty() && field[0] == '-' ? 1 : 0;
    // Refuses an empty field and a bare minus; five digits at most keep the sum below from
    // overflowing.
    if (field.size() == at || field.size() - at > 5) return false;
    long v = 0;
    for (size_t i = at; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        v = v * 10 + (field[i] - '0');
    }
    if (at) v = -v;
    // Five digits can still be too many: 40000 is refused here. The sign is already applied, so
    // -32768 passes.
    if (v < -32768 || v > 32767) return false;
    value = static_cast<int>(v);
    return true;
}

// On false `what` names the first fault and `record` may be partly filled, so the caller must drop
// it.
bool parse_record(std::string_view line, TempRecord& record, std::string& what) {
    std::vector<std::string_view> fields;
    if (line.empty()) {
        what = "empty line";
        return false;
    }
    if (!split_fields(line, fields)) {
        what = "a quote is not closed: " + quote_for_problem(line);
        return false;
    }
    // The count has to be right before any field is indexed below.
    if (fields.size() != Fields) {
        what = "expected 12 fields, found " + std::to_string(fields.size()) + ": " + quote_for_problem(line);
        return false;
    }
    std::string_view text;
    if (!string_field(fields[0], text) || !parse_time_text(text, record.seconds)) {
        what = "field 1 is not a quoted time hh:mm:ss: " + quote_for_problem(fields[0]);
        return false;
    }
    if (!string_field(fields[1], text) || !parse_date_text(text, record.date)) {
        what = "field 2 is not a quoted date mm-dd-yyyy: " + quote_for_problem(fields[1]);
        return false;
    }
    // Field numbers count from 0 here and from 1 in the messages. For the set at 7, place 1 is
    // fields[9], reported as "field 10 (LM335 1st floor)".
    const struct {
        size_t field;
        const char* tag;
        std::array<int, Temp_places>* values;
    } sets[] = {{2, "therm", &record.therm}, {7, "LM335", &record.lm335}};
    for (const auto& set : sets) {
        if (!string_field(fields[set.field], text) || text != set.tag) {
            what = "field " + std::to_string(set.field + 1) + " is not \"" + set.tag +
                   "\": " + quote_for_problem(fields[set.field]);
            return false;
        }
        for (int place = 0; place < Temp_places; ++place) {
            size_t f = set.field + 1 + place;
            if (!number_field(fields[f], (*set.values)[place])) {
                what = "field " + std::to_string(f + 1) + " (" + set.tag + " " + Temp_place_names[place] +
                       ") is not a whole number: " + quote_for_problem(fields[f]);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void take_temp_line(TempLog& log, long number, std::string_view line) {
    // Only an exact match is passed over; a heading that differs at all is parsed as a record and
    // ends up among the problems.
    if (line == Heading) return;
    TempRecord record;
    std::string what;
    if (parse_record(line, record, what)) {
        record.line = number;
        log.records.push_back(record);
    } else {
        log.problems.add(number, std::move(what));
    }
}

TempLog read_temp_log(std::string_view bytes) {
    TempLog log;
    LineReader reader(log.problems, [&](long number, std::string_view line) { take_temp_line(log, number, line); });
    reader.feed(bytes);
    reader.finish();
    return log;
}
