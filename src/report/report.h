#pragma once
// The house's record as one page: the events of HOUSE.LOG day by day, the
// MENU<n>.LOG snapshots among them (and those of the archive in their
// alarm's entry), and TEMP.LOG as a chart and a table.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "page/page.h"
#include "report/house_log.h"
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

struct ReportData {
    std::string dir;
    std::string house_name, temp_name;  // the files read, empty when missing
    HouseLog house;
    TempLog temps;
    std::vector<Snapshot> snapshots;    // by number
    std::vector<Snapshot> archived;     // archive/<folder>/menu<n>.log, by folder and number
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

// Parts of the page, for the page writer.
struct Incident;
extern const char* const Page_style;
// What happened first: the alarms, then what went wrong with the record.
std::string incident_summary(const ReportData& data, const std::vector<Incident>& incidents);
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
