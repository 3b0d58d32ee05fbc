#include "core/controller.h"

void clear_test_marks(Controller& c) {
    for (int row = 5; row <= 12; ++row) {
        locate(c, row, 2);
        print_text(c, "  ");
    }
    locate(c, 2, 1);
    print_blanks(c, 7);
    send_x10(c, 4, 1, 16);
    wait_seconds(c, 0.2);
}

void next_test_period(Controller& c) {
    c.test.Tests_done = static_cast<int16_t>(c.test.Tests_done + 1);
    load_test_schedule(c);
    randomize_schedule(c);
    c.schedule.All_off_enable = 1;
    c.io.speaker->beep(2000, 55);
}
