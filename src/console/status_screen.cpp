// The redraw of the status screen's fixed part, once per control cycle.
#include "core/controller.h"

namespace {

const char* const Test_menu[10] = {
    "F1 = Test living room light", "F2 = Test kitchen light", "F3 = Test back room light",
    "F4 = Test bedroom light & fans", "F5 = Test aux alarm", "F6 = Test bell", "F7 = Test horn 1",
    "F8 = Test horn 2", "F9 = Clear F1-F8", "F10 = Exit program"};

void temperature_column(Controller& c) {
    bool lm335 = c.temp.Temp_source_flag == 1;
    // Rows 9 to 12: outside, second floor, first floor, basement.
    static const int therm_channel[4] = {4, 3, 1, 2};
    static const int lm335_channel[4] = {1, 2, 3, 4};
    set_colour(c, 7);
    locate(c, 7, 74);
    print_text(c, lm335 ? "LM335" : "Therm");
    for (int i = 0; i < 4; ++i) {
        locate(c, 9 + i, 74);
        print_blanks(c, 6);
        locate(c, 9 + i, 74);
        print_number(c, lm335 ? c.temp.LM335_avg[lm335_channel[i]] : c.temp.Therm_avg[therm_channel[i]]);
        print_text(c, "F");
    }
}

void cursor_pad_legend(Controller& c) {
    put(c, 20, 65, 3, "--Cursor Pad--");
    struct Entry { const char* symbol; const char* label; int on_colour; bool on; };
    const Entry entries[4] = {
        {"^", " to view log", 7, false},
        {"<", " auto test", 13, c.test.Auto_test_flag == 1},
        {">", " simulate I/O", 14, c.test.Simulate_flag == 1},
        {"v", " log lights", 10, c.test.Log_lights_flag == 1},
    };
    for (int i = 0; i < 4; ++i) {
        put(c, 21 + i, 65, 10, entries[i].symbol);
        set_colour(c, entries[i].on ? entries[i].on_colour : 7);
        print_text(c, entries[i].label);
    }
}

}  // namespace

void redraw_status_screen(Controller& c) {
    put(c, 1, 5, 9, "================= HOME CONTROL AND ALARM SYSTEM ==================");
    put(c, 1, 73, 2, c.core.Program_revision);
    put(c, 2, 73, 2, c.core.Program_date);
    put(c, 1, 1, 12, c.x10.X10_status_text);
    put(c, 8, 74, 7, "Hr Avg.");
    temperature_column(c);

    if (c.x10.X10_monitor_flag == 1) put(c, 15, 1, 12, "x10>");
    else put(c, 15, 1, 7, "    ");

    if (c.test.Simulate_flag == 0) {
        put(c, 3, 5, 3, "-------- TEST MENU ---------");
    } else {
        put(c, 3, 5, 14, "-- TEST MENU, FAKE OUTPUT --");
        put(c, 2, 33, 14, "A/D debug");
    }
    for (int i = 0; i < 10; ++i) put(c, 5 + i, 5, 2, Test_menu[i]);
    put(c, 23, 29, 3, "Alt-H,J,K for help");

    set_colour(c, 13);
    if (c.test.Auto_test_flag == 1) {
        locate(c, 21, 40);
        print_text(c, "Test");
        print_number(c, c.test.Tests_done);
        print_text(c, "done");
    } else {
        locate(c, 21, 40);
        print_blanks(c, 14);
        locate(c, 22, 39);
        print_blanks(c, 24);
    }

    cursor_pad_legend(c);

    put(c, 25, 28, c.log.Printer_flag == 1 ? 2 : 0, "Logging to Printer ");

    set_colour(c, 14);
    if (c.test.Simulate_flag == 1) {
        put(c, 4, 35, 14, "Alt");
        for (int i = 1; i <= 8; ++i) put(c, 4 + i, 36, 14, std::to_string(i) + " = ");
    } else {
        locate(c, 4, 35);
        print_blanks(c, 3);
        for (int i = 1; i <= 8; ++i) {
            locate(c, 4 + i, 36);
            print_blanks(c, 4);
        }
    }

    set_colour(c, 7);
    locate(c, 19, 5);
    print_blanks(c, 25);
    locate(c, 19, 5);
    print_text(c, "Random time adj. ");
    print_number(c, c.schedule.Random_adjust);
    locate(c, 18, 5);
    print_text(c, "Daily control events ");
    print_number(c, c.schedule.Control_events);

    put(c, 24, 2, 12, time_text(c));
    print_blanks(c, 11);
    put(c, 25, 2, 2, date_text(c) + " " + c.core.Season_in_use);
    set_colour(c, 7);
}
