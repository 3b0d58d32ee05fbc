// The page as a browser draws it: Chromium, headless, takes a screenshot,
// and the snapshot's cells and the chart's lines must show in their colours.
#include <gtest/gtest.h>

#include <sstream>

#include "page/attribute.h"
#include "page/menu_file.h"
#include "report_support.h"
#include "support/workdir.h"

namespace {

using namespace report_test;

std::string find_chromium() {
    for (const char* name : {"chromium", "chromium-browser"}) {
        ShellRun r = run_shell(std::string("command -v ") + name);
        if (r.status == 0 && !r.out.empty()) return r.out.substr(0, r.out.find('\n'));
    }
    return "";
}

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
                               " file://" + dir.path() + "/page.html");
    ASSERT_EQ(shot.status, 0) << shot.err;

    // Forty cells of at least 6 x 12 pixels each; a chart line over the
    // width of the chart.
    const long cells = 40 * 6 * 12, line = 500;
    const struct { const char* colour; long least; const char* what; } colours[] = {
        {"FF5555", cells, "light red blocks"}, {"0000AA", cells, "blue background"},
        {"FFFF55", cells, "blinking yellow blocks"}, {"8C564B", line, "basement line"},
        {"D62728", line, "outside line"}, {"1F77B4", line, "2nd floor line"},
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

}  // namespace
