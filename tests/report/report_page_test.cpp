// housereport as a program: the page of an alarm night, its snapshots and
// temperatures, well-formed and self-contained; the lines it cannot read;
// the command line.
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "page/attribute.h"
#include "page/menu_file.h"
#include "report/report.h"
#include "report_support.h"
#include "support/workdir.h"
#include "version.h"

namespace {

using namespace report_test;
namespace fs = std::filesystem;

// The page's structure, one item a line (tests/report/page_outline.py).
std::string outline(const std::string& file) {
    // The file name goes into the command unquoted, so callers pass plain names without blanks or
    // shell signs.
    ShellRun r = run_shell("python3 " TEST_SOURCE_DIR "/report/page_outline.py " + file);
    // Not fatal: a failed run still returns its output, and the checks on it fail in their turn.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Each part found in `text`, after the one before it.
void expect_in_order(const std::string& text, const std::vector<std::string>& parts) {
    // The position moves past each part found, so a part that is listed twice must also stand
    // twice in the text.
    size_t at = 0;
    for (const std::string& part : parts) {
        size_t found = text.find(part, at);
        EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << part << "in:\n" << text.substr(0, 4000);
        // After a missing part the position stays where it was, so one gap does not make the parts
        // after it fail too.
        if (found != std::string::npos) at = found + part.size();
    }
}

// Every file under `dir` (the archive's folders too), by its path there.
std::map<std::string, std::string> contents(const std::string& dir) {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) all[fs::relative(entry.path(), dir)] = whole_file(entry.path().string());
    return all;
}

// Checked by an XML parser, and by tidy where it is installed: the page is
// well-formed XHTML and valid HTML. Tidy (5.6) knows a summary as phrasing
// content alone, not the heading it may hold: what it says of a summary on
// the line where it finds a heading in one is left out.
void expect_valid(const std::string& file) {
    ShellRun r = run_shell("python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' " + file);
    EXPECT_EQ(r.status, 0) << r.err;
    if (run_shell("command -v tidy").status != 0) return;
    ShellRun tidy = run_shell("tidy -errors -q " + file);
    std::vector<std::string> said;
    std::set<std::string> heading_lines;  // "line 183 "
    std::istringstream in(tidy.err);
    for (std::string line; std::getline(in, line);) {
        said.push_back(line);
        if (line.find("missing </summary> before <h3>") != std::string::npos)
            heading_lines.insert(line.substr(0, line.find("column")));
    }
    std::string rest;
    for (const std::string& line : said)
        if (!heading_lines.count(line.substr(0, line.find("column"))) || line.find("summary>") == std::string::npos)
            rest += line + "\n";
    EXPECT_EQ(rest, "") << tidy.err;
}

// A working directory `house/` holding an alarm night and a week of
// temperatures.
class ReportPage : public ::testing::Test {
protected:
    // A fixture object is made for each test, so each one starts from its own directory and may
    // alter the logs in it.
    WorkDir dir;
    void SetUp() override {
        fs::create_directory("house");
        // The rehearsal works in the current directory, hence the step into house and back. The
        // tests then run from outside it, and page.html lands beside the logs, not among them.
        ASSERT_EQ(chdir("house"), 0);
        ASSERT_TRUE(rehearse_alarm_night());
        write_bytes("temp.log", temp_log_week());
        ASSERT_EQ(chdir(".."), 0);
    }
    // The arguments pass through the shell, so a quoted empty argument such as '' reaches the
    // program as one.
    ShellRun report(const std::string& args) { return run_shell(std::string(HOUSEREPORT_PATH) + " " + args); }
};

TEST_F(ReportPage, AnAlarmNightWithItsSnapshotsAndTemperatures) {
    auto before = contents("house");
    ShellRun r = report("house -o page.html");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(contents("house"), before) << "the working directory is only read";
    std::string page = whole_file("page.html");
    expect_valid("page.html");

    // Self-contained: nothing fetched, nothing run; links only within it.
    for (const char* foreign : {"<script", "src=", "url(", "@import", "@font-face", "https:"})
        EXPECT_EQ(page.find(foreign), std::string::npos) << foreign;
    EXPECT_EQ(count_of(page, "href=\""), count_of(page, "href=\"#"));
    EXPECT_EQ(count_of(page, "http:"), 1 + count_of(page, "<svg ")) << "only the namespace names";

    // What happened comes first: the alarm, when and how it went, how it
    // ended, with links to its day and snapshots.
    std::string o = outline("page.html");
    expect_in_order(o, {"section what-happened\n",
                        "incident Saturday 03-15-2025 20:01:15, 5 min 50 s: Downstairs door/window OPEN.\n",
                        "  Joined by: MOTION in living room. 20:01:35\n",
                        "  Stages: Bell activated. 20:01:19; Bell + Horn1 activated. 20:01:35; Bell + Horn1 + Horn2 "
                        "activated. 20:01:35; Aux alarm activated. 20:01:59\n",
                        "  Ended: reset by the controller after the quiet delay at 20:07:05\n",
                        "  Snapshots: menu0.log, menu1.log\n", "section temperatures\n", "section events\n"});
    EXPECT_NE(page.find("<a href=\"#day-03-15-2025\">Saturday 03-15-2025 20:01:15</a>"), std::string::npos);
    EXPECT_NE(page.find("<li class=\"snap\" id=\"snap-1\">"), std::string::npos);

    // Newest day first; the day of the alarm marked; the alarm stages, the
    // reset and the door lines each in their own class; the daily line
    // folded under its day.
    expect_in_order(
        o, {"day day-03-16-2025 day open\n", "  folded daily 01:00:00 System OK\n",
            "day day-03-15-2025 day incident open\n", "  door 20:00:15 Kitchen Door locked.\n", "  snapshot snap-0\n",
            "  sensor 20:01:15 Downstairs door/window OPEN.\n", "  alarm 20:01:19 Bell activated.\n",
            "  snapshot snap-1\n", "  alarm 20:01:59 Aux alarm activated.\n", "  reset 20:07:05 System reset.\n"});

    // One main landmark holds the page, each part of it a section labelled
    // by its heading, each day headed by a heading a level below; the table
    // has a caption and column headers. Each snapshot says what its screen
    // shows, read from the screen, and its screen's box is reached from the
    // keyboard and named by the snapshot's caption.
    expect_in_order(
        o, {"body main\n", "h1 House report\n", "h2 What happened\n", "h2 Temperatures\n",
            "h2 Events, newest day first\n", "h3 Sunday 03-16-2025\n", "h3 Saturday 03-15-2025\n",
            "section what-happened\n  labelled by h2 What happened\n",
            "section temperatures\n  labelled by h2 Temperatures\n",
            "table caption Every temperature record, degrees F scopes col|col|col|col|col|col|col|col|col|col\n",
            "section events\n  labelled by h2 Events, newest day first\n",
            "day day-03-16-2025 day open\n  headed h3 Sunday 03-16-2025\n",
            "  snapshot snap-2\n    caption menu2.log \u2014 01:01:43 03-16-2025 (the screen's clock)\n"
            "    shows Alarm level 0; switched on: living room light, kitchen light; no sensor active.\n"
            "    box tabindex=0 role=region named by its caption, holding pre\n",
            "day day-03-15-2025 day incident open\n  headed h3 Saturday 03-15-2025\n",
            "  snapshot snap-0\n    caption menu0.log \u2014 20:01:15 03-15-2025 (the screen's clock)\n"
            "    shows Alarm level 1; nothing switched on; sensors active: Downstairs door/window open at "
            "20:01:15.\n    box tabindex=0 role=region named by its caption, holding pre\n",
            "  snapshot snap-1\n",
            "    shows Alarm level 2; switched on: bell, horn 1, horn 2; sensors active: "
            "Downstairs door/window open at 20:01:15, Motion in living room at 20:01:35.\n"});

    // Every snapshot drawn, beside the lines of its moment: MENU1.LOG was
    // saved at the motion in the living room.
    size_t shots = 0;
    for (const auto& [name, bytes] : before) shots += name.rfind("menu", 0) == 0;
    EXPECT_GE(shots, 2u);
    EXPECT_EQ(count_of(page, "<pre class=\"screen\">"), shots);
    size_t menu1 = page.find("menu1.log \u2014 20:01:35 03-15-2025 (the screen's clock)");
    ASSERT_NE(menu1, std::string::npos);
    size_t around = page.find("Around this moment", menu1);
    EXPECT_LT(page.find("MOTION in living room.", around), page.find("</li>\n", page.find("</ol></div></li>", around)));

    // A week: both sets of four places as lines of a wide and a narrow
    // chart, each place in a style of its own, and every record in the table.
    const std::string series = "series=p0 therm|p1 therm|p2 therm|p3 therm|p0 lm335|p1 lm335|p2 lm335|p3 lm335 bands= ";
    EXPECT_NE(o.find("chart top wide " + series), std::string::npos) << o;
    EXPECT_NE(o.find("chart top narrow " + series), std::string::npos) << o;
    EXPECT_NE(o.find("legend=basement, thermistor|1st floor, thermistor|"), std::string::npos);
    EXPECT_EQ(o.find("chart day"), std::string::npos) << "a week needs no chart per day";
    EXPECT_NE(o.find("rows 168\n"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>03-15-2025</td><td>00:00:02</td><td>55</td><td>68</td><td>70</td><td>-3</td>"
                        "<td>54</td><td>67</td><td>70</td><td>-2</td></tr>"),
              std::string::npos);
    // The files named as they are on disk.
    EXPECT_NE(page.find("house.log, "), std::string::npos);
    EXPECT_EQ(page.find("HOUSE.LOG"), std::string::npos);
    EXPECT_EQ(page.find("TEMP.LOG"), std::string::npos);
}

TEST_F(ReportPage, ARecordWithoutAlarmsSaysSoAndDrawsOnlyWhatWasMeasured) {
    // Three days of a disarmed house, the middle one without a line; the
    // thermistors never read (no temp.ini): every thermistor value 0.
    write_bytes("house/house.log",
                "07:00:00  03-15-2025    Kitchen Door UNLOCKED.\r\n"
                "07:00:20  03-15-2025    Downstairs door/window OPEN.\r\n"
                "07:00:30  03-15-2025    Downstairs doors/windows closed.\r\n"
                "01:00:00  03-17-2025    System OK\r\n");
    std::string temps = temp_log_week(72);
    for (size_t at = temps.find("\"therm\","); at != std::string::npos; at = temps.find("\"therm\",", at + 1)) {
        size_t end = temps.find(",\"LM335\"", at);
        temps.replace(at, end - at, "\"therm\",0,0,0,0");
    }
    write_bytes("house/temp.log", temps);
    // The rehearsal's snapshots and alarm record are not of this house.log.
    for (const auto& entry : fs::directory_iterator("house"))
        if (entry.path().filename().string().rfind("menu", 0) == 0) fs::remove(entry.path());
    fs::remove("house/alarm-record.log");
    ASSERT_EQ(report("house -o page.html").status, 0);
    expect_valid("page.html");
    std::string o = outline("page.html");
    expect_in_order(
        o, {"section what-happened\n",
            "said No alarm from 03-15-2025 07:00:00 to 03-17-2025 01:00:00. Told from house.log alone: the "
            "directory has no alarm record (a release before it), so how the door clearance stood is "
            "reckoned from the times.\n",
            "fault No line logged on 03-16-2025 (the controller logs one every day at 01:00): it was not running\n",
            "section temperatures\n",
            "said Left out, no measurement (every reading 0 F: no temp.ini, or no sensor): thermistors of "
            "all four places.\n",
            "chart top wide series=p0 lm335|p1 lm335|p2 lm335|p3 lm335 bands= "});
    EXPECT_EQ(o.find("incident "), std::string::npos);
    // The axis fits the readings: outside from -6 to 18, the rest up to 71.
    std::string page = whole_file("page.html");
    EXPECT_NE(page.find(">-10\u00B0F</text>"), std::string::npos);
    EXPECT_NE(page.find(">80\u00B0F</text>"), std::string::npos);
    EXPECT_EQ(page.find(">-20\u00B0F</text>"), std::string::npos);
    EXPECT_EQ(page.find(">90\u00B0F</text>"), std::string::npos);
}

TEST_F(ReportPage, AYearIsDrawnAsDailyBandsWithEachDaysHoursInItsSection) {
    write_bytes("house/temp.log", temp_log_week(24 * 365));
    ASSERT_EQ(report("house -o page.html").status, 0);
    expect_valid("page.html");
    std::string o = outline("page.html");
    const std::string bands =
        "series=p0 lm335|p1 lm335|p2 lm335|p3 lm335 bands=band p0 lm335|band p1 lm335|band p2 "
        "lm335|band p3 lm335 ";
    EXPECT_NE(o.find("chart top wide " + bands), std::string::npos) << o.substr(0, 2000);
    EXPECT_NE(o.find("chart top narrow " + bands), std::string::npos);
    EXPECT_NE(o.find("rows 365\n"), std::string::npos) << "one row a day";
    EXPECT_NE(
        o.find("table caption Each day's lowest, mean and highest temperature, degrees F scopes col|col|col|col|col\n"),
        std::string::npos);
    EXPECT_EQ(count_of(o, "\n  headed h3 "), count_of(o, "\nday day-")) << "every day headed";
    EXPECT_EQ(count_of(o, "chart day narrow series=p0 lm335|p1 lm335|p2 lm335|p3 lm335 bands= legend=\n"), 365u)
        << "each day's hours in its own section";
    EXPECT_LT(whole_file("page.html").size(), 2000000u);
}

// The owner comes home after the alarm and locks again on leaving: the
// lock deleted the snapshots, and the alarm's entry draws the copies it
// kept in the archive.
TEST(ReportArchive, AnAlarmsArchivedSnapshotsAreDrawnInItsEntry) {
    WorkDir dir;
    write_bytes("night.scn",
                "start 03-15-2025 20:00:00\nrun 60\nsensors 0xFD\nrun 20\nsensors 0xFF\nrun 400\n"
                "sensors 0xFE\nrun 30\nsensors 0xFF\nrun 5\n");
    ASSERT_EQ(run_shell(std::string(HOUSESIM_PATH) + " night.scn >transcript.txt").status, 0);
    ShellRun r = run_shell(std::string(HOUSEREPORT_PATH) + " . -o page.html");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expect_valid("page.html");
    std::string page = whole_file("page.html");
    // The start's snapshots, kept by the first lock, belong to no alarm.
    size_t entry = page.find("<li class=\"incident\">"), end = page.find("</ol>", entry);
    ASSERT_NE(entry, std::string::npos);
    size_t kept = page.find("<li>Kept in the archive when the door was locked: ", entry);
    ASSERT_LT(kept, end);
    EXPECT_NE(page.find("1 snapshot in archive/2025-03-15_20-01-0", kept), std::string::npos);
    EXPECT_EQ(count_of(page, "<pre class=\"screen\">"), 1u);
    EXPECT_LT(page.find("<pre class=\"screen\">"), end);
    EXPECT_NE(page.find("Downstairs door/window open at 20:01:0", kept), std::string::npos);

    // Days before the one asked for leave out their archived snapshots too.
    ASSERT_EQ(run_shell(std::string(HOUSEREPORT_PATH) + " . -o later.html --since 03-16-2025").status, 0);
    EXPECT_EQ(whole_file("later.html").find("<pre class=\"screen\">"), std::string::npos);
}

TEST_F(ReportPage, SinceLeavesOutEarlierDays) {
    ASSERT_EQ(report("house -o page.html --since 03-16-2025").status, 0);
    std::string page = whole_file("page.html");
    EXPECT_NE(page.find("Sunday 03-16-2025"), std::string::npos);
    EXPECT_EQ(page.find("Saturday 03-15-2025"), std::string::npos);
    EXPECT_EQ(page.find("Bell activated."), std::string::npos);
    // Of the seven days of temperatures, six remain: 6 * 24 = 144 rows. The date therefore limits
    // both logs, and the day given is itself included.
    EXPECT_EQ(count_of(page, "<tr><td>"), 144u);
}

TEST_F(ReportPage, LinesItCannotReadAreCountedAndTheRestIsUsed) {
    std::string house = whole_file("house/house.log");
    int lines = static_cast<int>(count_of(house, "\n"));
    write_bytes("house/house.log", house + "21:00:00  03-15-2025 Cycle bell.\r\n" + std::string(12, '\0'));
    write_bytes("house/temp.log", temp_log_week() + "\"13:00:02\",\"03-22-2025\",\"therm\",55\r\n");
    write_bytes("house/menu7.log", encode_menu_file(PageImage{}).substr(0, 100));
    write_bytes("house/menu8.log", encode_menu_file(PageImage{}) + "x");

    ShellRun r = report("house -o page.html");
    EXPECT_EQ(r.status, 0);
    std::string n = std::to_string(lines + 1);
    EXPECT_EQ(r.err,
              "menu7.log: not a screen image (no signature, or shorter than its header says)\n"
              "house.log: 2 lines not understood, first at line " +
                  n +
                  ": the date is not followed by four blanks\n"
                  "temp.log: 1 line not understood, at line 170: expected 12 fields, found 4: "
                  "\"\\x2213:00:02\\x22,\\x2203-22-2025\\x22,\\x22therm\\x22,55\"\n");

    std::string page = whole_file("page.html");
    expect_valid("page.html");
    EXPECT_NE(page.find("line " + n + ": the date is not followed by four blanks"), std::string::npos);
    // A file longer than a snapshot is one: its first 4008 bytes are read.
    EXPECT_NE(page.find("id=\"snap-8\""), std::string::npos);
    EXPECT_NE(page.find("Bell activated."), std::string::npos);
    EXPECT_EQ(count_of(page, "<tr><td>"), 168u);
}

TEST_F(ReportPage, CommandLine) {
    const std::string usage = "usage: housereport [-o FILE] [--since DATE] [--all] [DIR]\n";
    const struct Case {
        const char* args;
        int status;
        const char* err;
    } cases[] = {
        {"--bogus", 2, "unknown option \"--bogus\""},
        {"house other", 2, "unexpected argument \"other\""},
        {"house -o", 2, "option -o needs FILE"},
        {"house --output", 2, "option --output needs FILE"},
        {"house --output=", 2, "option --output needs a file name"},
        {"house -o ''", 2, "option -o needs a file name"},
        {"house --since", 2, "option --since needs DATE"},
        {"house --since 02-30-2025", 2, "needs a date YYYY-MM-DD or MM-DD-YYYY, not \"02-30-2025\""},
        {"house --since 2025-13-01", 2, "needs a date YYYY-MM-DD or MM-DD-YYYY"},
        {"no-such-dir", 2, "cannot read the directory"},
        {"house/house.log", 2, "cannot read the directory"},
        {"house -o house/house.log", 2, "would overwrite house.log"},
        {"house -o no-such-dir/page.html", 1, "cannot write no-such-dir/page.html"},
    };
    auto before = contents("house");
    for (const Case& k : cases) {
        ShellRun r = report(k.args);
        EXPECT_EQ(r.status, k.status) << k.args;
        EXPECT_NE(r.err.find(k.err), std::string::npos) << k.args << " gave: " << r.err;
        // A usage error in the form every house program gives: what is
        // wrong, then the usage line; any other failure in one line.
        if (k.status == 2 && r.err.find("directory") == std::string::npos &&
            r.err.find("overwrite") == std::string::npos) {
            EXPECT_EQ(r.err.rfind("housereport: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(" (see housereport --help)\n" + usage), std::string::npos)
                << k.args << " gave: " << r.err;
            EXPECT_EQ(count_of(r.err, "\n"), 2u) << k.args << " gave: " << r.err;
        } else {
            EXPECT_EQ(count_of(r.err, "\n"), 1u) << k.args << " gave: " << r.err;
        }
    }
    EXPECT_EQ(contents("house"), before);

    ShellRun version = report("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("housereport ") + House_version + "\n");
    for (const char* help : {"--help", "-h", "house -h", "-o page.html -h"}) {
        ShellRun r = report(help);
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.out.rfind(usage, 0), 0u) << help << " gave: " << r.out;
    }
    EXPECT_FALSE(fs::exists("page.html")) << "help writes no page";

    // The defaults: the current directory, house-report.html in it.
    ASSERT_EQ(chdir("house"), 0);
    EXPECT_EQ(run_shell(HOUSEREPORT_PATH).status, 0);
    EXPECT_NE(whole_file("house-report.html").find("Bell activated."), std::string::npos);
    ASSERT_EQ(chdir(".."), 0);
}

TEST_F(ReportPage, TheDateFormsOfSinceAndThePageOnStandardOutput) {
    ShellRun logged = report("house -o - --since 03-16-2025"), iso = report("house --since 2025-03-16 -o -");
    ASSERT_EQ(logged.status, 0) << logged.err;
    EXPECT_EQ(iso.out, logged.out);
    // The other ways to write the same options.
    for (const char* args :
         {"-o- house --since=03-16-2025", "--output - --sin 2025-03-16 house", "house --out=- --s=03-16-2025"}) {
        ShellRun r = report(args);
        EXPECT_EQ(r.status, 0) << args << r.err;
        EXPECT_EQ(r.out, logged.out) << args;
    }
    EXPECT_NE(iso.out.find("Sunday 03-16-2025"), std::string::npos);
    EXPECT_FALSE(fs::exists("-")) << "- is standard output, not a file";
}

TEST(ScreenSummary, NamesEachOutputOnAndTheUnlockedDoorWhereTheControllerShowsThem) {
    WorkDir dir;
    // Simulate I/O on, every output tested, then the kitchen door unlocked:
    // its change saves the screen.
    write_bytes("outputs.scn",
                "start 03-15-2025 20:00:00\nrun 5\nkey right\nrun 2\nkey F1 F2 F3 F4 F5 F6 F7 F8\nrun 2\n"
                "key alt-1\nrun 2\n");
    ASSERT_EQ(run_shell(std::string(HOUSESIM_PATH) + " outputs.scn >transcript.txt").status, 0);
    ReportData data;
    std::string error;
    ASSERT_TRUE(read_working_directory(".", data, error)) << error;
    ASSERT_EQ(data.snapshots.size(), 1u);
    EXPECT_EQ(
        screen_summary(data.snapshots[0].page),
        "Alarm level 0; switched on: living room light, kitchen light, back room light, bedroom light &amp; fans, "
        "aux alarm, bell, horn 1, horn 2; sensors active: Kitchen Door unlocked.");

    PageImage other;  // not the status screen
    blank_page(other);
    EXPECT_EQ(screen_summary(other), "No alarm level shown; nothing switched on; no sensor active.");
}

TEST(ScreenHtml, CellsKeepTheirCharactersColoursAndBlink) {
    PageImage page;
    // The blank page gives its cells the attribute 07. Cells 1 and 4 of the first row rely on it,
    // as only their characters are set below.
    blank_page(page);
    const uint8_t light_red_blinking = attribute_of(Colour::light_red | Colour::blink);  // 0x8C
    const uint8_t white_on_blue = 0x1F;
    // A cell is two bytes, the character at cell_offset(row, column) and its attribute right after
    // it; rows and columns count from 1.
    page[cell_offset(1, 1)] = '<';
    page[cell_offset(1, 2)] = 0xDB;  // full block
    page[cell_offset(1, 2) + 1] = light_red_blinking;
    page[cell_offset(1, 3)] = 0xC9;  // box corner
    page[cell_offset(1, 3) + 1] = white_on_blue;
    // A zero character shows as a blank on the screen, and must not reach the page as a NUL byte,
    // which XML does not allow.
    page[cell_offset(1, 4)] = 0;

    std::string html = screen_html(page);
    // Neighbouring cells with the same attribute share one span, so the last one is still open
    // here: the blanks after cell 4 are 07 as well. The '<' is escaped, and the block and the box
    // corner become their Unicode characters, wrapped in an i element like the zero.
    EXPECT_EQ(html.rfind("<pre class=\"screen\"><span class=\"a07\">&lt;</span><span class=\"a8C\"><i>\u2588</i></span>"
                         "<span class=\"a1F\"><i>\u2554</i></span><span class=\"a07\"><i> </i>",
                         0),
              0u)
        << html.substr(0, 200);
    // Line breaks stand between the 25 rows of the screen, which makes 24.
    EXPECT_EQ(count_of(html, "\n"), 24u);

    std::vector<Snapshot> shots(1);
    shots[0].page = page;
    // The styles are made from the attributes that occur in the snapshots, so the page has to be
    // placed in one first.
    std::string css = screen_styles(shots);
    // In 0x8C the low digit C is light red. The top bit means blink and not a brighter background,
    // so the background stays black.
    EXPECT_NE(css.find(".a8C{color:#FF5555;background:#000000}"), std::string::npos) << css;
    // In 0x1F the low digit F is white and the high digit 1 is blue.
    EXPECT_NE(css.find(".a1F{color:#FFFFFF;background:#0000AA}"), std::string::npos) << css;
    EXPECT_NE(css.find(".screen .a8C{animation:blink"), std::string::npos) << css;
    // The blinking stops on paper and for readers who ask their system for less motion.
    EXPECT_NE(css.find("@media (prefers-reduced-motion:reduce),print{.screen .a8C{animation:none"), std::string::npos);
    EXPECT_EQ(css.find(".screen .a1F"), std::string::npos) << "only blinking cells blink";
}

// The path data of each of the chart's eight lines, in page order:
// thermistors then LM335, basement to outside.
std::vector<std::string> chart_paths(const std::string& svg) {
    std::vector<std::string> paths;
    for (size_t at = svg.find("<path "); at != std::string::npos; at = svg.find("<path ", at + 1)) {
        // The blank before d= keeps the end of an attribute such as id= from matching. The 4 skips
        // the blank, the d, the equals sign and the quote.
        size_t d = svg.find(" d=\"", at) + 4;
        paths.push_back(svg.substr(d, svg.find('"', d) - d));
    }
    return paths;
}

TEST(TemperatureChart, AYearKeepsItsExtremesAndBreaksAtGaps) {
    // 8,760 hourly records, all places at 30 F, except one cold hour
    // outside; the controller stopped for five hours in the second half.
    std::vector<TempRecord> records;
    // Days are counted as plain numbers, so the loop can add hour / 24 without minding the lengths
    // of months.
    const long first = day_number({1, 1, 2025});
    for (int hour = 0; hour < 8760; ++hour) {
        // Leaves out hours 0 to 4 of one day, as 6000 is 250 whole days. The line has to break
        // there instead of running across.
        if (hour >= 6000 && hour < 6005) continue;
        TempRecord r;
        r.date = date_of_day(first + hour / 24);
        // Hour 4321, the cold one, falls 180 days on at 01:00:02, which is 1 * 3600 + 2 = 3602
        // seconds.
        r.seconds = hour % 24 * 3600 + 2;
        // The dip lasts a single record, so a chart that averages or skips readings to save points
        // would lose it.
        r.therm = {30, 30, 30, hour == 4321 ? -40 : 30};
        r.lm335 = {30, 30, 30, hour == 4321 ? -40 : 30};
        records.push_back(r);
    }
    std::string svg = temperature_chart(records, measured_series(records), ChartForm::wide);
    std::vector<std::string> paths = chart_paths(svg);
    ASSERT_EQ(paths.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        // Each M lifts the pen: one at the start of the line and one after the gap.
        EXPECT_EQ(count_of(paths[i], "M"), 2u) << "line " << i << " breaks once, at the gap";
        // -40 is the bottom of the chart (y 360), 30 its top (y 16).
        EXPECT_EQ(paths[i].find(" 360") != std::string::npos, i % 4 == 3) << "line " << i;
        // With 8,760 records, even one byte for each would go over this limit, so the points must
        // have been condensed.
        EXPECT_LT(paths[i].size(), 8000u) << "a point per column, not per record";
    }
    // The axis ends exactly at the extremes when these are already whole tens.
    EXPECT_NE(svg.find(">-40\u00B0F</text>"), std::string::npos);
    EXPECT_NE(svg.find(">30\u00B0F</text>"), std::string::npos);
}

TEST(Snapshots, WithoutAScreenClockTheFileTimeIsTheirMoment) {
    WorkDir dir;
    PageImage page;
    blank_page(page);
    write_bytes("menu3.log", encode_menu_file(page));
    std::tm when{};
    when.tm_year = 2025 - 1900, when.tm_mon = 2, when.tm_mday = 15, when.tm_hour = 21, when.tm_min = 30;
    struct utimbuf times {
        timegm(&when), timegm(&when)
    };
    ASSERT_EQ(utime("menu3.log", &times), 0);
    std::string old_tz = getenv("TZ") ? getenv("TZ") : "";
    setenv("TZ", "UTC", 1);
    tzset();
    ReportData data;
    std::string error;
    ASSERT_TRUE(read_working_directory(".", data, error)) << error;
    if (old_tz.empty()) unsetenv("TZ");
    else setenv("TZ", old_tz.c_str(), 1);
    tzset();
    ASSERT_EQ(data.snapshots.size(), 1u);
    EXPECT_FALSE(data.snapshots[0].clock_from_screen);
    EXPECT_EQ(time_text(data.snapshots[0].seconds), "21:30:00");
    EXPECT_EQ(data.snapshots[0].date, (LogDate{3, 15, 2025}));
    EXPECT_NE(report_page(data).find("menu3.log \u2014 21:30:00 03-15-2025 (the file's time"), std::string::npos);
}

}  // namespace

namespace {

// The ids of the days a page draws.
std::set<std::string> days_on(const std::string& page) {
    std::set<std::string> days;
    for (size_t at = page.find("id=\"day-"); at != std::string::npos; at = page.find("id=\"day-", at + 1))
        days.insert(page.substr(at + 8, 10));
    return days;
}

// Every address a page links to that is not on the page itself.
std::set<std::string> links_out(const std::string& page) {
    std::set<std::string> out;
    for (size_t at = page.find("href=\""); at != std::string::npos; at = page.find("href=\"", at + 1)) {
        std::string href = page.substr(at + 6, page.find('"', at + 6) - at - 6);
        if (href[0] != '#') out.insert(href);
    }
    return out;
}

// A house of more than two years (01-01-2023 to 03-20-2025) without an
// alarm record, in house/: its line at 1:00 every day, a temperature record
// at noon, and on the 10th of January, May and September the armed house
// broken into, reset after the quiet delay; once, at the end, the clock set
// back to a day of the first year.
class ReportYears : public ::testing::Test {
protected:
    WorkDir dir;
    void SetUp() override {
        std::string house, temps = "\"Ref: basement, 1st floor, 2nd floor, outside.\"\r\n";
        for (long day = day_number({1, 1, 2023}); day <= day_number({3, 20, 2025}); ++day) {
            LogDate d = date_of_day(day);
            const std::string date = "  " + date_text(d) + "    ";
            house += "01:00:00" + date + "System OK\r\n";
            if (d.day == 10 && d.month % 4 == 1)
                house += "20:00:00" + date + "Kitchen Door locked.\r\n20:01:00" + date +
                         "Downstairs door/window OPEN.\r\n20:01:06" + date + "Bell activated.\r\n20:07:00" + date +
                         "System reset.\r\n";
            temps += "\"12:00:02\",\"" + date_text(d) + "\",\"therm\",0,0,0,0,\"LM335\",55,67,70," +
                     std::to_string(d.month * 5) + "\r\n";
        }
        house += "12:00:00  06-15-2023    Kitchen Door UNLOCKED.\r\n";
        fs::create_directories("house");
        fs::create_directories("out");
        write_bytes("house/house.log", house);
        write_bytes("house/temp.log", temps);
    }
    ShellRun report(const std::string& args) { return run_shell(std::string(HOUSEREPORT_PATH) + " house " + args); }
};

TEST_F(ReportYears, EachYearBeforeTheLastIsSummedUpAndDrawnOnAPageOfItsOwn) {
    auto before = contents("house");
    ShellRun r = report("-o out/report.html");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "housereport: wrote out/report-2023.html, 01-01-2023 to 12-31-2023\n"
              "housereport: wrote out/report-2024.html, 01-01-2024 to 03-19-2024\n"
              "housereport: wrote out/report.html, the days from 03-20-2024 on\n");
    EXPECT_EQ(contents("house"), before);
    std::map<std::string, std::string> pages = contents("out");
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& [name, page] : pages) expect_valid("out/" + name);

    // Every day on one page and one only: the last year on the main page.
    const std::string& main = pages["report.html"];
    std::set<std::string> all;
    size_t drawn = 0;
    for (const auto& [name, page] : pages) {
        std::set<std::string> days = days_on(page);
        drawn += days.size();
        all.insert(days.begin(), days.end());
    }
    EXPECT_EQ(drawn, 810u);
    EXPECT_EQ(all.size(), 810u);
    EXPECT_EQ(days_on(main).size(), 366u);
    EXPECT_TRUE(days_on(main).count("03-20-2024"));

    // What happened tells of the whole record: every alarm counted, those of
    // the last year in full, each year before summed up, its alarms first,
    // with a link to its page; the clock's step back, found at the end of the
    // file, among the faults.
    std::string o = outline("out/report.html");
    expect_in_order(o,
                    {"h1 House report\n", "h2 What happened\n", "h3 Since Wednesday 03-20-2024\n",
                     "h3 The years before 03-20-2024\n", "h3 Faults in the record\n", "h2 Temperatures\n",
                     "h2 Events, newest day first\n",
                     "said 7 alarms from 01-01-2023 01:00:00 to 03-20-2025 01:00:00. Told from house.log alone",
                     "incident Friday 05-10-2024 20:01:00, 6 min 0 s: Downstairs door/window OPEN.\n",
                     "incident Tuesday 09-10-2024 20:01:00", "incident Friday 01-10-2025 20:01:00",
                     "fault The clock went back: line 839 is dated 06-15-2023 12:00:00, before the line above it\n"});
    EXPECT_EQ(count_of(o, "\nincident "), 3u);
    expect_in_order(main,
                    {"<a href=\"report-2024.html\">2024</a></b>, 01-01-2024 to 03-19-2024: 1 alarm; the first "
                     "01-10-2024 20:01:00, the last 01-10-2024 20:01:00. Started by: Downstairs door/window OPEN. "
                     "(1). Ended: reset by the controller after the quiet delay (1).</p><p>83 lines logged on 79 "
                     "days; 79 temperature records: outside 5 to 15\u00B0F",
                     "<a href=\"report-2023.html\">2023</a></b>, 01-01-2023 to 12-31-2023: 3 alarms;"});
    EXPECT_EQ(links_out(main), (std::set<std::string>{"report-2023.html", "report-2024.html"}));

    // A year's page: its days in full, its own alarms, the line of the clock
    // set back on its day, and the way back to the main page.
    const std::string& year = pages["report-2023.html"];
    std::string y = outline("out/report-2023.html");
    expect_in_order(y, {"h1 House report: 2023\n", "said 3 alarms from 01-01-2023 01:00:00 to 12-31-2023 01:00:00.",
                        "incident Tuesday 01-10-2023 20:01:00", "incident Wednesday 05-10-2023 20:01:00",
                        "incident Sunday 09-10-2023 20:01:00", "day day-12-31-2023 day open\n",
                        "day day-06-15-2023 day folded\n", "  door 12:00:00 Kitchen Door UNLOCKED.\n"});
    EXPECT_EQ(links_out(year), std::set<std::string>{"report.html"});
    EXPECT_NE(y.find("rows 365\n"), std::string::npos) << "its temperature table, a row a day";
}

TEST_F(ReportYears, EverythingOnOnePageSinceADayAndOnStandardOutput) {
    // --all and --since: one page of every day asked for, nothing beside it.
    for (const auto& [args, first, days] : {std::tuple{"--all -o out/all.html", "01-01-2023", 810u},
                                            std::tuple{"--since 2024-01-01 -o out/all.html", "01-01-2024", 445u}}) {
        SCOPED_TRACE(args);
        fs::remove_all("out");
        fs::create_directory("out");
        ShellRun r = report(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(contents("out").size(), 1u);
        std::string page = whole_file("out/all.html");
        EXPECT_EQ(days_on(page).size(), days);
        EXPECT_TRUE(days_on(page).count(first));
        EXPECT_EQ(page.find("The years before"), std::string::npos);
        EXPECT_TRUE(links_out(page).empty());
    }

    // Standard output: the same main page, the years summed up without
    // pages, and stderr says where they would be.
    fs::remove_all("out");
    fs::create_directory("out");
    ASSERT_EQ(chdir("out"), 0);
    ShellRun r = run_shell(std::string(HOUSEREPORT_PATH) + " ../house -o -");
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "housereport: standard output gets the days from 03-20-2024 on in full and each year before them "
              "summed up; their own pages are written only beside a page in a file (-o FILE), and --all puts "
              "every day on one page\n");
    EXPECT_TRUE(contents("out").empty()) << "nothing written beside it";
    EXPECT_EQ(days_on(r.out).size(), 366u);
    EXPECT_NE(r.out.find("<li><p><b>2024</b>, 01-01-2024 to 03-19-2024: 1 alarm;"), std::string::npos);
    EXPECT_TRUE(links_out(r.out).empty());

    // A page without an extension has its years' pages beside it the same way.
    ASSERT_EQ(report("-o out/plain").status, 0);
    EXPECT_EQ(contents("out").size(), 3u);
    EXPECT_TRUE(fs::exists("out/plain-2023"));
}

TEST_F(ReportYears, AYearsPageIsNeverWrittenThroughALink) {
    write_bytes("victim.conf", "keep me\n");
    fs::create_symlink("../victim.conf", "out/report-2023.html");
    ShellRun r = report("-o out/report.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "housereport: will not write the page to out/report-2023.html: it is a symbolic link\n");
    EXPECT_EQ(whole_file("victim.conf"), "keep me\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("out"), fs::directory_iterator()), 1)
        << "no page written before the refusal";
    EXPECT_TRUE(fs::is_symlink("out/report-2023.html"));
}

}  // namespace
