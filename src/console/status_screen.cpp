// The redraw of the status screen's fixed part, once per control cycle: its
// layout as data, the labels that never change and the elements that read
// one way while their mode is on and another while it is off.
#include "console/numtext.h"
#include "core/controller.h"

namespace {

struct Label {
    int row, col, colour;
    const char* text;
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
// off; an off text of nullptr leaves the cells alone.
struct ModeElement {
    int row, col;
    int on_colour;
    const char* on_text;
    int off_colour;
    const char* off_text;
};

const ModeElement Temperature_source{7, 74, Colour::grey, "LM335", Colour::grey, "Therm"};
const ModeElement X10_monitor_mark{15, 1, Colour::light_red, "x10>", Colour::grey, "    "};
const ModeElement Test_menu_header{3, 5, Colour::yellow, "-- TEST MENU, FAKE OUTPUT --", Colour::cyan,
                                   "-------- TEST MENU ---------"};
const ModeElement Ad_debug_note{2, 33, Colour::yellow, "A/D debug", Colour::grey, nullptr};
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

// The numbers of the redraw, each formatted again only when it changes.
// Kept by value, so every controller may share them.
struct RedrawNumbers {
    NumberMemo temperature[4], tests_done, random_adjust, control_events;
};

RedrawNumbers& shown() {
    static RedrawNumbers numbers;
    return numbers;
}

void show(Controller& c, const ModeElement& e, bool on) {
    const char* text = on ? e.on_text : e.off_text;
    if (text) put(c, e.row, e.col, on ? e.on_colour : e.off_colour, text);
}

// Rows 9 to 12: outside, second floor, first floor, basement.
void temperature_column(Controller& c) {
    const TemperatureState& t = c.temp;
    bool lm335 = t.Temp_source_flag == 1;
    show(c, Temperature_source, lm335);
    for (int i = 0; i < 4; ++i) {
        size_t place = static_cast<size_t>(3 - i);
        int degrees = lm335 ? t.LM335_avg[LM335_channel_of_place[place]] : t.Therm_avg[Therm_channel_of_place[place]];
        print_field(c, 9 + i, 74, 6, shown().temperature[i].text(degrees));
        print_text(c, "F");
    }
}

void tests_done(Controller& c) {
    set_colour(c, Colour::light_magenta);
    if (c.test.Auto_test_flag == 1) {
        put(c, 21, 40, Colour::light_magenta, "Test");
        print_text(c, shown().tests_done.text(c.test.Tests_done));
        print_text(c, "done");
    } else {
        print_field(c, 21, 40, 14, "");
        print_field(c, 22, 39, 24, "");  // the temperature samples of auto test
    }
}

// "1 = " .. "8 = " beside the sensor lines: the Alt key that flips each.
void alt_legend(Controller& c, bool on) {
    show(c, Alt_legend_head, on);
    static const char* const Keys[8] = {"1 = ", "2 = ", "3 = ", "4 = ", "5 = ", "6 = ", "7 = ", "8 = "};
    for (int i = 0; i < 8; ++i) put(c, 5 + i, 36, Colour::yellow, on ? Keys[i] : "    ");
}

}  // namespace

void redraw_status_screen(Controller& c) {
    const TestModeState& t = c.test;
    for (const Label& l : Labels) put(c, l.row, l.col, l.colour, l.text);
    put(c, 1, 73, Colour::green, c.core.Program_revision);
    put(c, 2, 73, Colour::green, c.core.Program_date);
    put(c, 1, 1, Colour::light_red, c.x10.X10_status_text);
    temperature_column(c);
    show(c, X10_monitor_mark, c.x10.X10_monitor_flag == 1);
    show(c, Test_menu_header, t.Simulate_flag == 1);
    show(c, Ad_debug_note, t.Simulate_flag == 1);
    tests_done(c);
    show(c, Pad_labels[0], false);
    show(c, Pad_labels[1], t.Auto_test_flag == 1);
    show(c, Pad_labels[2], t.Simulate_flag == 1);
    show(c, Pad_labels[3], t.Log_lights_flag == 1);
    show(c, Printer_note, c.log.Printer_flag == 1);
    alt_legend(c, t.Simulate_flag == 1);

    set_colour(c, Colour::grey);
    print_field(c, 19, 5, 25, "Random time adj. ");
    print_text(c, shown().random_adjust.text(c.schedule.Random_adjust));
    put(c, 18, 5, Colour::grey, "Daily control events ");
    print_text(c, shown().control_events.text(c.schedule.Control_events));

    // The clock line blanks the test seconds of auto test (columns 10 to 20).
    put(c, 24, 2, Colour::light_red, time_text(c));
    print_blanks(c, 11);
    put(c, 25, 2, Colour::green, date_text(c));
    print_text(c, " ");
    print_text(c, c.core.Season_in_use);
    set_colour(c, Colour::grey);
}
