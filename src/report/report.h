#pragma once
// The house's record as a page: the events of HOUSE.LOG day by day, the
// MENU<n>.LOG snapshots among them (and those of the archive in their
// alarm's entry), and TEMP.LOG as a chart and a table; over more than a
// year, the last year's days so, and each year before them on a page of
// its own.
#include <array>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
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

// The whole record, taken a line at a time (the alarm's record first, then
// HOUSE.LOG, then TEMP.LOG) with none of its lines kept: what the pages say
// of all of it.
struct RecordSurvey {
    LogFacts house;  // every HOUSE.LOG event
    long temp_records = 0;
    // The first and the last day of the logs' lines and alarms, and the
    // years among them (a snapshot without a clock is dated by its file,
    // which a copy makes today's).
    long first_day = 0, last_day = -1;
    long drawn_from = 0;  // year_before(last_day)
    std::set<int> years;
    // The alarms in time order: from the alarm's record from its first line
    // on, from HOUSE.LOG before it (all of them in a directory of an older
    // release, which has no record). Filled by finish_survey.
    std::vector<Incident> incidents;
    LogIncidents told;  // the alarms of HOUSE.LOG, while it is read

    void take_date(const LogDate& date) { take_day(day_number(date), date.year); }
    void take_day(long day, int year);
    bool empty() const { return last_day < first_day; }
    // Whether it all goes on one page: from its first day on it is drawn in
    // full from the same date a year before its last.
    bool one_page() const { return empty() || first_day >= drawn_from; }
};

struct ReportData {
    std::string dir;
    std::string house_name, temp_name, record_name;  // the files read, empty when missing
    HouseLog house;                                  // the events of the days read (read_days), in file order
    TempLog temps;                                   // the records of the days read
    AlarmRecordData record;
    std::vector<Snapshot> snapshots;         // by number
    std::vector<Snapshot> archived;          // archive/<folder>/menu<n>.log, by folder and number
    std::vector<std::string> file_problems;  // whole files skipped or read in part
    RecordSurvey survey;
};

// The survey's part of a HOUSE.LOG event and a TEMP.LOG record, taken after
// the alarm's record is read; then its end.
void survey_event(ReportData& data, const HouseEvent& e);
void survey_record(ReportData& data, const TempRecord& r);
void finish_survey(ReportData& data);
// The survey of what `data` holds: its events, records and snapshots.
void survey_all(ReportData& data);

// The logs of a working directory, kept open from the survey to the last
// page, so that each is opened by its name once: where in each file the
// lines of each month lie.
class DirectoryLogs {
public:
    struct Span {
        long long from = 0, to = 0;  // from the start of the first line to the end of the last
        long first_line = 0;
    };
    struct Log {
        int fd = -1;
        std::map<int, Span> months;  // by year * 12 + month - 1
    };
    Log house, temp;
    // Every line of both is in the ReportData: the record fits on one page.
    bool all_kept = true;
    DirectoryLogs() = default;
    DirectoryLogs(const DirectoryLogs&) = delete;
    DirectoryLogs& operator=(const DirectoryLogs&) = delete;
    ~DirectoryLogs();
};

// Opens the logs of `dir` and reads its snapshots and archive, without
// changing anything in it, and surveys the whole record. False, with
// `error` set, when the directory itself cannot be read.
bool open_working_directory(const std::string& dir, ReportData& data, DirectoryLogs& logs, std::string& error);
// The events and temperature records of the days `first` to `last` (day
// numbers) into data.house.events and data.temps.records, in place of those
// read before.
void read_days(DirectoryLogs& logs, ReportData& data, long first, long last);
// Both: the whole record in memory.
bool read_working_directory(const std::string& dir, ReportData& data, std::string& error);

// One line per log with lines it could not read: "house.log: 5,000,000
// lines not understood, first at line 2: why".
std::vector<std::string> problem_summaries(const ReportData& data);

// The moment shown on a status screen's clock, if it shows one.
bool screen_clock(const PageImage& page, int& seconds, LogDate& date);

// What a page draws in full, the days first_day to last_day, and what it
// says of the rest of the record.
struct PagePlan {
    long first_day = std::numeric_limits<long>::min(), last_day = std::numeric_limits<long>::max();
    // The main page of a record of more than a year: the days from the same
    // date a year before its last on, and each year before them as an item
    // of What happened (year_item), newest first; what it says of the whole
    // record is the survey's.
    std::vector<std::string> earlier_years;
    bool year_pages = false;  // and each of them has its page beside it
    // A year's page: its year, and the main page's name to link back to.
    int year = 0;
    std::string main_page;
    bool holds(long day) const { return day >= first_day && day <= last_day; }
    bool holds(const Incident& alarm) const { return holds(alarm.start / 86400); }
    bool many_years() const { return !earlier_years.empty(); }
};

// The day a year before `day`, on the same date (the 1st of March for the
// 29th of February): the first day the main page of a longer record draws.
long year_before(long day);

// The self-contained XHTML page of the days read.
std::string report_page(const ReportData& data, const PagePlan& plan = {});

// Parts of the page, for the page writer.
extern const char* const Page_style;
// What happened first: the alarms of the page (all of them on the main page
// of many years), then what went wrong with the record; `facts` of the
// lines it tells of.
std::string incident_summary(const ReportData& data, const PagePlan& plan, const std::vector<Incident>& incidents,
                             const LogFacts& facts);
// An earlier year, read as `year` plans it, in the main page's What
// happened: its alarms first, then its lines and temperatures, and a link
// to its page (none when `page` is empty).
std::string year_item(const ReportData& data, const PagePlan& year, const std::string& page);
// The alarms of the survey that began on the page's days.
std::vector<Incident> incidents_of(const ReportData& data, const PagePlan& plan);
// A file beside the page as a link's address: every byte but letters,
// digits and "-._~" percent-encoded.
std::string file_href(std::string_view name);
// The ids of a day's section and of a snapshot on the page.
std::string day_anchor(const LogDate& date);
std::string snapshot_anchor(const Snapshot& s);

std::string screen_html(const PageImage& page);
std::string screen_styles(const std::vector<Snapshot>& snapshots, const std::vector<Snapshot>& more = {});
// What a status screen shows, as one line of the page's text: its alarm
// level, the outputs switched on and the sensors active.
std::string screen_summary(const PageImage& page);

// The building blocks of a report page, each added to the end of `out`.
// Texts are markup: what comes from a file is escaped by the caller.
// The head, with the title and the styles, and the start of the body: all
// its content is the page's main content.
void page_open(std::string& out, std::string_view title, std::string_view styles);
void page_close(std::string& out);
// A part of the page, labelled by its heading; closed by "</section>".
void section_open(std::string& out, std::string_view id, std::string_view heading);
// A fold headed by a heading of the level below the sections', with a note
// beside it; closed by "</details>".
void fold_open(std::string& out, std::string_view classes, std::string_view id, bool open, std::string_view heading,
               std::string_view note);
// A table's caption (for those who read it out: the fold that holds it
// says on screen what it is) and its column headers; closed by
// "</tbody></table>".
void table_open(std::string& out, std::string_view caption, const std::vector<std::string>& headers);
// A snapshot as a figure: its file and moment as the caption, the line of
// what it shows, and the screen in a box of its own that scrolls sideways
// where the window is narrow, reached from the keyboard and named by the
// caption.
void snapshot_figure(std::string& out, const Snapshot& s);

// An alarm's snapshots that the lock kept in the archive: those whose
// moments lie from `from` to `to` (as event_moment counts them).
std::vector<const Snapshot*> archived_between(const ReportData& data, long from, long to);
// Their item in the alarm's entry, each drawn in a fold; empty for none.
std::string archived_item(const std::vector<const Snapshot*>& shots);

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
