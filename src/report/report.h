#pragma once
// The house's record as one page: the events of HOUSE.LOG day by day, the
// MENU<n>.LOG snapshots among them, and TEMP.LOG as a chart and a table.
#include <array>
#include <string>
#include <vector>

#include "page/page.h"
#include "report/house_log.h"
#include "report/incidents.h"
#include "report/temp_log.h"

// A MENU<n>.LOG file and the moment it shows: the time and date of the
// screen's clock (row 24 and row 25, column 2), or the file's modification
// time when the screen shows none.
struct Snapshot {
    int number = 0;
    std::string name;
    PageImage page{};
    bool clock_from_screen = false;
    int seconds = 0;
    LogDate date;
};

// The alarm's record as read: its lines taken one at a time into the
// alarms they tell, none of them kept.
struct AlarmRecordData {
    RecordIncidents alarms;
    long first = -1;  // the moment of its first line read, -1 without one
    LineProblems problems;
};
// One line of the record, as a LineReader passes it on.
void take_record_line(AlarmRecordData& record, long number, std::string_view line);

struct ReportData {
    std::string dir;
    std::string house_name, temp_name, record_name;  // the files read, empty when missing
    HouseLog house;
    TempLog temps;
    AlarmRecordData record;
    std::vector<Snapshot> snapshots;    // by number
    std::vector<std::string> file_problems;  // whole files skipped or read in part
};

// Reads the logs and snapshots of `dir` without changing anything in it.
// False, with `error` set, when the directory itself cannot be read.
bool read_working_directory(const std::string& dir, ReportData& data, std::string& error);

// One line per log with lines it could not read: "house.log: 5,000,000
// lines not understood, first at line 2: why".
std::vector<std::string> problem_summaries(const ReportData& data);

// Keeps only what happened on `since` or later.
void keep_since(ReportData& data, const LogDate& since);

// The moment shown on a status screen's clock, if it shows one.
bool screen_clock(const PageImage& page, int& seconds, LogDate& date);

// The self-contained XHTML page.
std::string report_page(const ReportData& data);

// The alarms of the directory in time order: from the alarm's record from
// its first line on, from HOUSE.LOG before it (all of them in a directory
// of an older release, which has no record).
std::vector<Incident> find_alarms(const ReportData& data);

// Parts of the page, for the page writer.
extern const char* const Page_style;
// What happened first: the alarms, then what went wrong with the record.
std::string incident_summary(const ReportData& data, const std::vector<Incident>& incidents);
// The ids of a day's section and of a snapshot on the page.
std::string day_anchor(const LogDate& date);
std::string snapshot_anchor(const Snapshot& s);

std::string screen_html(const PageImage& page);
std::string screen_styles(const std::vector<Snapshot>& snapshots);

// The series of TEMP.LOG that hold a measurement: a set of zeros from a
// missing or uncalibrated sensor is none.
struct MeasuredSeries {
    std::array<bool, Temp_places> therm{}, lm335{};
    bool any() const;
};
MeasuredSeries measured_series(const std::vector<TempRecord>& records);
// "outside, LM335", "basement, thermistor".
std::string series_name(int place, bool lm335);

// Per place one set: the LM335 sensors where they measured, else the
// thermistors.
MeasuredSeries one_set_per_place(const MeasuredSeries& m);

// A chart in the drawing units of a desktop window or of a phone.
enum class ChartForm { wide, narrow };
// The shown series, record by record; empty when none is shown.
std::string temperature_chart(const std::vector<TempRecord>& records, const MeasuredSeries& shown, ChartForm form,
                              bool with_legend = true);
// Each place's daily lowest to highest reading as a band, its daily mean as
// the line, one set per place.
std::string temperature_bands(const std::vector<TempRecord>& records, const MeasuredSeries& shown, ChartForm form);

// Text for the page: & < > and quotes escaped, bytes 128 and up taken as
// code page 437.
void append_escaped(std::string& out, std::string_view text);
