// The status screen, the help pages and PAGEVIEW's snapshots as the Linux
// console draws them: every cell in the page's colour under the console's
// own colour rules, and idle seconds that cost it no more bytes than a
// terminal emulator.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "house/house.h"
#include "page/menu_file.h"
#include "platform/posix/render.h"
#include "platform/posix/terminal_model.h"
#include "support/spawn.h"
#include "support/workdir.h"

namespace {

using model::Sgr;
using posix::BrightColours;

// A renderer and the terminal it draws on.
struct Drawn {
    Drawn(BrightColours bright, Sgr rules) : renderer("housectl", bright), terminal(rules) {}
    // What the terminal shows wrong after the frame of `page`.
    std::string show(const PageImage& page) {
        bytes = renderer.frame(page, Screen_rows, Screen_cols);
        terminal.feed(bytes);
        return terminal.differences(page);
    }
    posix::Renderer renderer;
    model::Terminal terminal;
    std::string bytes;  // the last frame
};

TEST(ConsoleColours, TheStatusScreenInEveryModeAndTheHelpPages) {
    WorkDir dir;
    sim::House house(2025, 3, 3, 10 * 3600.0);
    struct Step {
        double at;
        const char* key;
        const char* mode;  // what is on the screen from then on
    };
    const Step steps[] = {
        {12, "right", "simulate I/O"},          {14, "alt-2", "simulate I/O, downstairs door open: the alarm"},
        {40, "left", "the alarm in auto test"}, {46, "down", "log lights"},
        {47, "alt-p", "printer copy"},          {48, "alt-x", "X-10 monitor"},
        {50, "alt-h", "help page 1"},           {52, "space", "the status screen after help page 1"},
        {54, "alt-j", "help page 2"},           {56, "space", "the status screen after help page 2"},
        {58, "alt-k", "help page 3"},           {60, "space", "the status screen after help page 3"},
        {62, "left", "auto test off"},          {63, "right", "simulate I/O off"},
    };
    // Before the first key: idle seconds, where only the clock moves. Start-up
    // ends with the whole status screen (at 3.75 s), the next second's frame
    // takes the clock's colour; from then on nothing but digits and cursor
    // moves is needed.
    const double Idle_from = 5.5, Idle_until = 12;
    std::string mode = "normal";
    for (const Step& s : steps)
        house.at(s.at, [&mode, s](sim::House& h) {
            h.press(s.key);
            mode = s.mode;
        });

    Drawn console(BrightColours::bold, Sgr::kernel_console);
    Drawn emulator(BrightColours::own, Sgr::emulator);
    std::string first_fault;
    std::set<int> pages_seen;
    std::set<uint8_t> attributes_seen;
    int idle_frames = 0;
    for (double t = 0.25; t < 66; t += 0.25)
        house.at(t, [&, t](sim::House& h) {
            const Screen& screen = h.controller.screen;
            const PageImage& page = screen.pages[screen.view_page];
            pages_seen.insert(screen.view_page);
            for (int i = 1; i < Page_bytes; i += 2) attributes_seen.insert(page[i]);
            std::string when = " at " + std::to_string(t) + " s, " + mode;
            std::string wrong = console.show(page);
            if (!wrong.empty() && first_fault.empty()) first_fault = "Linux console" + when + ": " + wrong;
            wrong = emulator.show(page);
            if (!wrong.empty() && first_fault.empty()) first_fault = "terminal emulator" + when + ": " + wrong;
            if (t >= Idle_from && t < Idle_until && !console.bytes.empty()) {
                ++idle_frames;
                EXPECT_EQ(console.bytes, emulator.bytes) << when;
                EXPECT_EQ(console.bytes.find('m'), std::string::npos) << when << ": " << console.bytes;
            }
        });
    house.run(66);
    EXPECT_EQ(first_fault, "");

    // The run showed what it was meant to: the help pages, and the
    // alarm's blinking texts beside the colours of every mode.
    EXPECT_EQ(pages_seen, (std::set<int>{0, 2, 3, 4}));
    for (int colour : {2, 3, 7, 9, 10, 12, 13, 14, 16 + 9, 16 + 12})
        EXPECT_TRUE(attributes_seen.count(attribute_of(colour))) << "colour " << colour;
    EXPECT_GE(idle_frames, 5);
}

// All 256 attribute bytes, each on a few cells, in an order of their own for
// each snapshot, ending with `marker` in grey.
PageImage every_attribute(int stride, const std::string& marker) {
    PageImage page;
    blank_page(page);
    for (int cell = 0; cell < Screen_rows * Screen_cols; ++cell) {
        page[2 * cell] = static_cast<uint8_t>(cell % 3 == 0 ? 0xDB : 'a' + cell % 26);
        page[2 * cell + 1] = static_cast<uint8_t>(cell * stride % 256);
    }
    PageCursor at;
    at.row = Screen_rows;
    at.col = Screen_cols - static_cast<int>(marker.size()) + 1;
    write_text(page, at, marker, 7);
    return page;
}

TEST(ConsoleColours, PageviewOnTheLinuxConsoleShowsEveryAttributeInItsColours) {
    WorkDir dir;
    const PageImage pages[] = {every_attribute(1, "END0"), every_attribute(37, "END1")};
    for (int n = 0; n < 2; ++n) std::ofstream(menu_file_name(n), std::ios::binary) << encode_menu_file(pages[n]);

    spawn::OnTerminal p({PAGEVIEW_PATH}, {"TERM=linux", "HOUSECTL_HARDWARE"});
    // What the console shows once it has read all the bytes so far, until
    // that is `page`; the second snapshot is drawn over the first, so only
    // what differs comes. The bytes are read again from the start each
    // time, so a sequence cut in two by a read is never half taken.
    std::string differences;
    auto shows = [&](const PageImage& page) {
        for (int tries = 0; tries < 100; ++tries) {
            p.read_for(0.1);
            model::Terminal console(Sgr::kernel_console);
            console.feed(p.output());
            differences = console.differences(page);
            if (differences.empty()) return true;
        }
        return false;
    };
    for (int n = 0; n < 2; ++n) {
        if (n > 0) p.type(" ");
        EXPECT_TRUE(shows(pages[n])) << "menu" << n << ".log: " << differences.substr(0, 400);
    }
    size_t fed = p.output().size();
    p.type(" ");
    ASSERT_TRUE(p.wait_for("Repeat or exit? (r/e)? ", 10, fed));
    p.type("e\r");
    EXPECT_EQ(p.finish(10), 0);
}

}  // namespace
