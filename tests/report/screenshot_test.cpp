// The page as a browser draws it, Chromium headless: a screenshot, where
// the snapshot's cells and the chart's lines must show in their colours; the
// page measured in a phone's width in both colour schemes; and the page
// printed to PDF and read back as text.
#include <gtest/gtest.h>

#include <sstream>

#include "page/attribute.h"
#include "page/menu_file.h"
#include "report_support.h"
#include "support/workdir.h"

namespace {

using namespace report_test;

// A status screen with three bands of forty cells near the top: full
// blocks in light red, blanks on blue, and blinking yellow blocks; and its
// clock at the bottom.
std::string banded_snapshot() {
    PageImage page;
    blank_page(page);
    for (int col = 1; col <= 40; ++col) {
        page[cell_offset(2, col)] = 0xDB;
        page[cell_offset(2, col) + 1] = attribute_of(Colour::light_red);
        page[cell_offset(3, col) + 1] = 0x1F;
        page[cell_offset(4, col)] = 0xDB;
        page[cell_offset(4, col) + 1] = attribute_of(Colour::yellow | Colour::blink);
    }
    const std::string time = "20:01:15", date = "03-15-2025";
    for (size_t i = 0; i < time.size(); ++i) page[cell_offset(24, 2 + static_cast<int>(i))] = time[i];
    for (size_t i = 0; i < date.size(); ++i) page[cell_offset(25, 2 + static_cast<int>(i))] = date[i];
    return encode_menu_file(page);
}

TEST(ReportScreenshot, SnapshotCellsAndChartLinesShowInTheirColours) {
    std::string chromium = find_chromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium installed (scripts/setup.sh installs it)";
    if (run_shell("command -v python3").status != 0) GTEST_SKIP() << "no python3 to read the screenshot";
    WorkDir dir;
    write_bytes("house.log", "20:01:15  03-15-2025    Downstairs door/window OPEN.\r\n");
    write_bytes("menu0.log", banded_snapshot());
    write_bytes("temp.log", temp_log_week(24));
    ASSERT_EQ(run_shell(std::string(HOUSEREPORT_PATH) + " . -o page.html").status, 0);

    // Animation off, so blinking cells are caught in their colour.
    ShellRun shot = run_shell(chromium +
                              " --headless --no-sandbox --disable-gpu --hide-scrollbars --force-color-profile=srgb"
                              " --force-prefers-reduced-motion --window-size=1200,1400 --screenshot=shot.png"
                              " file://" +
                              dir.path() + "/page.html");
    ASSERT_EQ(shot.status, 0) << shot.err;

    // Forty cells of at least 6 x 12 pixels each; a chart line over the
    // width of the chart.
    const long cells = 40 * 6 * 12, line = 500;
    const struct {
        const char* colour;
        long least;
        const char* what;
    } colours[] = {
        {"FF5555", cells, "light red blocks"},
        {"0000AA", cells, "blue background"},
        {"FFFF55", cells, "blinking yellow blocks"},
        {"8C564B", line, "basement line"},
        {"D62728", line, "outside line"},
        {"1F77B4", line, "2nd floor line"},
    };
    std::string args;
    for (const auto& c : colours) args += std::string(" ") + c.colour;
    ShellRun counts = run_shell("python3 " TEST_SOURCE_DIR "/report/png_colours.py shot.png" + args);
    ASSERT_EQ(counts.status, 0) << counts.err;
    std::istringstream in(counts.out);
    for (const auto& c : colours) {
        long pixels = -1;
        in >> pixels;
        EXPECT_GE(pixels, c.least) << c.what;
    }
}

// The underscores of every row show, as in "All_clear_flag": the row below
// does not draw its background over them.
TEST(ReportScreenshot, UnderscoresShowInEveryRowOfASnapshot) {
    std::string chromium = find_chromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium installed (scripts/setup.sh installs it)";
    if (run_shell("command -v python3").status != 0) GTEST_SKIP() << "no python3 to read the screenshot";
    WorkDir dir;
    PageImage page;
    blank_page(page);
    for (int row = 1; row <= Screen_rows; ++row)
        for (int col = 1; col <= 40; ++col) {
            page[cell_offset(row, col)] = '_';
            page[cell_offset(row, col) + 1] = attribute_of(Colour::yellow);
        }
    write_bytes("menu0.log", encode_menu_file(page));
    write_bytes("house.log", "20:01:15  03-15-2025    Downstairs door/window OPEN.\r\n");
    ASSERT_EQ(run_shell(std::string(HOUSEREPORT_PATH) + " . -o page.html").status, 0);
    ShellRun shot = run_shell(chromium +
                              " --headless --no-sandbox --disable-gpu --hide-scrollbars --force-color-profile=srgb"
                              " --window-size=1200,1400 --screenshot=shot.png file://" +
                              dir.path() + "/page.html");
    ASSERT_EQ(shot.status, 0) << shot.err;
    ShellRun bands = run_shell("python3 " TEST_SOURCE_DIR "/report/png_colours.py --bands shot.png FFFF55");
    ASSERT_EQ(bands.status, 0) << bands.err;
    EXPECT_EQ(bands.out, "25\n");
}

}  // namespace

namespace {

using namespace report_test;

struct Probe {
    long scroll_width = -1, width = -1;
    double font = 0, contrast = 0;
    std::string font_at, contrast_at, background, raw;
};

// The page in a frame `width` pixels wide, in the light or the dark scheme,
// as page_probe.js measures it.
Probe probe(const std::string& chromium, const WorkDir& dir, int width, bool dark) {
    std::string page = whole_file("page.html");
    page.insert(page.rfind("</body>"), "<script>" + whole_file(TEST_SOURCE_DIR "/report/page_probe.js") + "</script>");
    write_bytes("probe.html", page);
    write_bytes(
        "frame.html",
        "<!DOCTYPE html><html><head><title>waiting</title></head><body style=\"margin:0\"><iframe src=\"probe.html\" "
        "style=\"border:0;height:800px;width:" +
            std::to_string(width) +
            "px\"></iframe><script>addEventListener(\"message\", e => { document.title = e.data; "
            "});</script></body></html>");
    ShellRun r = run_shell(
        chromium + " --headless --no-sandbox --disable-gpu --hide-scrollbars --force-prefers-reduced-motion" +
        (dark ? " --blink-settings=preferredColorScheme=0" : "") +
        " --window-size=1000,900 --virtual-time-budget=20000 --dump-dom file://" + dir.path() + "/frame.html");
    Probe p;
    size_t at = r.out.find("<title>"), end = r.out.find("</title>");
    if (at == std::string::npos || end == std::string::npos) return p;
    p.raw = r.out.substr(at + 7, end - at - 7);
    std::vector<std::string> f;
    std::istringstream in(p.raw);
    for (std::string item; std::getline(in, item, '\t');) f.push_back(item);
    if (f.size() != 11 || f[0] != "scroll") return p;
    p.scroll_width = std::stol(f[1]), p.width = std::stol(f[2]);
    p.font = std::stod(f[4]), p.font_at = f[5];
    p.contrast = std::stod(f[7]), p.contrast_at = f[8];
    p.background = f[10];
    return p;
}

TEST(ReportInBrowser, OnAPhoneNothingScrollsSidewaysAndTextIsReadableInBothSchemes) {
    std::string chromium = find_chromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium installed (scripts/setup.sh installs it)";
    const struct {
        const char* name;
        bool (*write)();
    } pages[] = {{"a week", [] { return write_page(24 * 7); }},
                 {"a year", [] { return write_page(24 * 365); }},
                 {"the main page of more than a year", write_year_pages}};
    for (const auto& page : pages) {
        WorkDir dir;
        ASSERT_TRUE(page.write());
        for (bool dark : {false, true}) {
            SCOPED_TRACE(std::string(page.name) + ", " + (dark ? "dark" : "light"));
            Probe p = probe(chromium, dir, 390, dark);
            ASSERT_GT(p.width, 0) << "no measurement: " << p.raw;
            EXPECT_LE(p.scroll_width, p.width) << "the page scrolls sideways";
            EXPECT_GE(p.font, 11.0) << p.font_at;
            EXPECT_GE(p.contrast, 4.5) << p.contrast_at;
            EXPECT_EQ(p.background, dark ? "rgb(18, 18, 18)" : "rgb(255, 255, 255)");
        }
        Probe desk = probe(chromium, dir, 1200, false);
        EXPECT_LE(desk.scroll_width, desk.width);
        EXPECT_GE(desk.contrast, 4.5) << desk.contrast_at;
    }
}

TEST(ReportInBrowser, PrintedEveryDayItsFoldsTheTableAndTheAlarmAreOnPaper) {
    std::string chromium = find_chromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium installed (scripts/setup.sh installs it)";
    if (run_shell("command -v pdftotext").status != 0) GTEST_SKIP() << "no pdftotext (poppler-utils) to read the print";
    WorkDir dir;
    ASSERT_TRUE(write_page(24 * 7));
    ShellRun print = run_shell(chromium +
                               " --headless --no-sandbox --disable-gpu --no-pdf-header-footer "
                               "--print-to-pdf=page.pdf file://" +
                               dir.path() + "/page.html");
    ASSERT_EQ(print.status, 0) << print.err;
    ShellRun text = run_shell("pdftotext -layout page.pdf -");
    std::string flat;  // the text with each run of blanks as one
    for (char ch : text.out)
        if (ch != ' ' || (!flat.empty() && flat.back() != ' ')) flat += ch;
    ASSERT_EQ(text.status, 0) << text.err;
    // Both days, the alarm at the top, a line folded on screen, and the last
    // record of the table.
    for (const char* wanted : {"Saturday 03-15-2025", "Sunday 03-16-2025", "5 min 50 s: Downstairs door/window OPEN.",
                               "reset by the controller after the quiet delay", "01:00:00 System OK",
                               "03-15-2025 00:00:02 55 68 70 -3 54 67 70 -2", "03-21-2025 22:00:02", "menu1.log"})
        EXPECT_NE(flat.find(wanted), std::string::npos) << wanted;
    // The day of the alarm starts a page of its own.
    size_t alarm_day = text.out.find("Saturday 03-15-2025", text.out.find("Events, newest day first"));
    ASSERT_NE(alarm_day, std::string::npos);
    size_t page_break = text.out.rfind('\f', alarm_day);
    ASSERT_NE(page_break, std::string::npos);
    EXPECT_EQ(text.out.substr(page_break + 1, alarm_day - page_break - 1).find_first_not_of(" \n"), std::string::npos)
        << "the day heads its page";
}

}  // namespace
