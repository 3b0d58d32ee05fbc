// The redraw of the status screen's fixed part, once per control cycle: its
// layout as data, the labels that never change and the elements that read
// one way while their mode is on and another while it is off, each built
// once into the cells it puts on the page.
#include <string>
#include <string_view>
#include <vector>

#include "console/numtext.h"
#include "core/controller.h"

namespace {

struct Label {
    int row, col, colour;
    std::string_view text;
};

const Label Labels[] = {
    {1, 5, Colour::light_blue, "================= HOME CONTROL AND ALARM SYSTEM =================="},
    {8, 74, Colour::grey, "Hr Avg."},
    {5, 5, Colour::green, "F1 = Test living room light"},
    {6, 5, Colour::green, "F2 = Test kitchen light"},
    {7, 5, Colour::green, "F3 = Test back room light"},
    {8, 5, Colour::green, "F4 = Test bedroom light & fans"},
    {9, 5, Colour::green, "F5 = Test aux alarm"},
    {10, 5, Colour::green, "F6 = Test bell"},
    {11, 5, Colour::green, "F7 = Test horn 1"},
    {12, 5, Colour::green, "F8 = Test horn 2"},
    {13, 5, Colour::green, "F9 = Clear F1-F8"},
    {14, 5, Colour::green, "F10 = Exit program"},
    {23, 29, Colour::cyan, "Alt-H,J,K for help"},
    {20, 65, Colour::cyan, "--Cursor Pad--"},
    {21, 65, Colour::light_green, "^"},
    {22, 65, Colour::light_green, "<"},
    {23, 65, Colour::light_green, ">"},
    {24, 65, Colour::light_green, "v"},
};

// An element that reads one way while its mode is on, another while it is
// off; an empty off text leaves the cells alone.
struct ModeElement {
    int row, col;
    int on_colour;
    std::string_view on_text;
    int off_colour;
    std::string_view off_text;
};

const ModeElement Temperature_source{7, 74, Colour::grey, "LM335", Colour::grey, "Therm"};
const ModeElement X10_monitor_mark{15, 1, Colour::light_red, "x10>", Colour::grey, "    "};
const ModeElement Test_menu_header{3, 5, Colour::yellow, "-- TEST MENU, FAKE OUTPUT --", Colour::cyan,
                                   "-------- TEST MENU ---------"};
const ModeElement Ad_debug_note{2, 33, Colour::yellow, "A/D debug", Colour::grey, ""};
const ModeElement Alt_legend_head{4, 35, Colour::yellow, "Alt", Colour::yellow, "   "};
// Black on black while off: there, but unseen.
const ModeElement Printer_note{25, 28, Colour::green, "Logging to Printer ", Colour::black, "Logging to Printer "};
// The labels of the cursor pad's keys: up, left, right, down.
const ModeElement Pad_labels[4] = {
    {21, 66, Colour::grey, " to view log", Colour::grey, " to view log"},
    {22, 66, Colour::light_magenta, " auto test", Colour::grey, " auto test"},
    {23, 66, Colour::yellow, " simulate I/O", Colour::grey, " simulate I/O"},
    {24, 66, Colour::light_green, " log lights", Colour::grey, " log lights"},
};
// "1 = " .. "8 = " beside the sensor lines: the Alt key that flips each.
const std::string_view Alt_keys[8] = {"1 = ", "2 = ", "3 = ", "4 = ", "5 = ", "6 = ", "7 = ", "8 = "};

// A mode element as its two sets of cells.
struct ModeCells {
    FixedText on, off;
    bool leaves_off = false;  // nothing written while off

    explicit ModeCells(const ModeElement& e)
        : on(fixed_text(e.row, e.col, e.on_colour, e.on_text)),
          off(fixed_text(e.row, e.col, e.off_colour, e.off_text)),
          leaves_off(e.off_text.empty()) {}
    ModeCells(int row, int col, int colour, std::string_view on_text, std::string_view off_text)
        : ModeCells(ModeElement{row, col, colour, on_text, colour, off_text}) {}
};

// The fixed part of the page, built once into cells: the redraw copies
// them, in the order it always wrote them, so the page it leaves is the
// same cell for cell.
struct FixedPart {
    std::vector<FixedText> labels;
    ModeCells temperature_source{Temperature_source}, x10_mark{X10_monitor_mark},
        test_menu_header{Test_menu_header}, ad_debug_note{Ad_debug_note}, alt_legend_head{Alt_legend_head},
        printer_note{Printer_note};
    std::vector<ModeCells> pad_labels, alt_keys;
    FixedText tests_done_blank = fixed_field(21, 40, 14, Colour::light_magenta, "");
    FixedText test_samples_blank = fixed_field(22, 39, 24, Colour::light_magenta, "");  // of auto test

    FixedPart() {
        for (const Label& l : Labels) labels.push_back(fixed_text(l.row, l.col, l.colour, l.text));
        for (const ModeElement& e : Pad_labels) pad_labels.emplace_back(e);
        for (int i = 0; i < 8; ++i) alt_keys.emplace_back(5 + i, 36, Colour::yellow, Alt_keys[i], "    ");
    }
};

const FixedPart& fixed_part() {
    static const FixedPart part;
    return part;
}

// The numbers of the redraw. A temperature's six cells are blanked before
// it is written, and "F" follows it.
struct RedrawNumbers {
    FieldCells<double> temperature[4] = {{9, 74, 6, Colour::grey},
                                         {10, 74, 6, Colour::grey},
                                         {11, 74, 6, Colour::grey},
                                         {12, 74, 6, Colour::grey}};
    FieldCells<double> tests_done{21, 40, 0, Colour::light_magenta};
    FieldCells<double> random_adjust{19, 5, 25, Colour::grey};
    FieldCells<double> control_events{18, 5, 0, Colour::grey};
};

// `label`, the number's console text and `after`, for FieldCells.
auto number_line(std::string_view label, double value, std::string_view after = "") {
    return [=] { return std::string(label) + number_text(value) + std::string(after); };
}

RedrawNumbers& shown() {
    static RedrawNumbers numbers;
    return numbers;
}

void show(Controller& c, const ModeCells& e, bool on) {
    if (on) put(c, e.on);
    else if (!e.leaves_off) put(c, e.off);
}

// Rows 9 to 12: outside, second floor, first floor, basement.
void temperature_column(Controller& c, const FixedPart& f) {
    const TemperatureState& t = c.temp;
    bool lm335 = t.Temp_source_flag == 1;
    show(c, f.temperature_source, lm335);
    for (int i = 0; i < 4; ++i) {
        size_t place = static_cast<size_t>(3 - i);
        int degrees = lm335 ? t.LM335_avg[LM335_channel_of_place[place]] : t.Therm_avg[Therm_channel_of_place[place]];
        put(c, shown().temperature[i].of(degrees, number_line("", degrees, "F")));
    }
}

void tests_done(Controller& c, const FixedPart& f) {
    if (c.test.Auto_test_flag == 1) {
        put(c, shown().tests_done.of(c.test.Tests_done, number_line("Test", c.test.Tests_done, "done")));
    } else {
        put(c, f.tests_done_blank);
        put(c, f.test_samples_blank);
    }
}

void alt_legend(Controller& c, const FixedPart& f, bool on) {
    show(c, f.alt_legend_head, on);
    for (const ModeCells& key : f.alt_keys) show(c, key, on);
}

}  // namespace

void redraw_status_screen(Controller& c) {
    const FixedPart& f = fixed_part();
    const TestModeState& t = c.test;
    put(c, f.labels);
    put(c, 1, 73, Colour::green, c.core.Program_revision);
    put(c, 2, 73, Colour::green, c.core.Program_date);
    put(c, 1, 1, Colour::light_red, c.x10.X10_status_text);
    temperature_column(c, f);
    show(c, f.x10_mark, c.x10.X10_monitor_flag == 1);
    show(c, f.test_menu_header, t.Simulate_flag == 1);
    show(c, f.ad_debug_note, t.Simulate_flag == 1);
    tests_done(c, f);
    show(c, f.pad_labels[0], false);
    show(c, f.pad_labels[1], t.Auto_test_flag == 1);
    show(c, f.pad_labels[2], t.Simulate_flag == 1);
    show(c, f.pad_labels[3], t.Log_lights_flag == 1);
    show(c, f.printer_note, c.log.Printer_flag == 1);
    alt_legend(c, f, t.Simulate_flag == 1);

    put(c, shown().random_adjust.of(c.schedule.Random_adjust,
                                    number_line("Random time adj. ", c.schedule.Random_adjust)));
    put(c, shown().control_events.of(c.schedule.Control_events,
                                     number_line("Daily control events ", c.schedule.Control_events)));

    // The clock line blanks the test seconds of auto test (columns 10 to 20).
    TimeAndDate now = time_and_date(c);
    put(c, 24, 2, Colour::light_red, now.time);
    print_blanks(c, 11);
    put(c, 25, 2, Colour::green, now.date);
    print_text(c, " ");
    print_text(c, c.core.Season_in_use);
    set_colour(c, Colour::grey);
}
