// The control byte: read-modify-write switching, its two status lines, the
// marker column and the output tests F1..F8.
#include "console/numtext.h"
#include "core/controller.h"

namespace {

struct OutputInfo {
    int row;
    int x10_unit;
    const std::string CoreState::*tune;
};

// Bits 0..7: living room, kitchen, back room, bed room lights, aux alarm,
// bell, horn 1, horn 2.
const OutputInfo Outputs[8] = {
    {5, 6, nullptr}, {6, 7, nullptr}, {7, 4, nullptr}, {8, 5, nullptr},
    {9, 8, &CoreState::Aux_tune}, {10, 9, &CoreState::Bell_tune},
    {11, 10, &CoreState::Horn1_tune}, {12, 11, &CoreState::Horn2_tune},
};

void read_back(Controller& c) {
    c.board.Control_byte = c.io.ports->in(static_cast<uint16_t>(c.board.Board_port));
}

void write_board(Controller& c) {
    c.io.ports->out(static_cast<uint16_t>(c.board.Board_port), static_cast<uint8_t>(c.board.Control_byte & 0xFF));
}

// The byte that takes the changes: the test byte while simulating.
int16_t& target_byte(Controller& c) {
    return c.test.Simulate_flag == 1 ? c.board.Test_control_byte : c.board.Control_byte;
}

}  // namespace

int output_row(int bit) {
    for (int b = 0; b < 8; ++b)
        if (bit == (1 << b)) return Outputs[b].row;
    return 0;
}

void set_control_bit(Controller& c, int bits) {
    read_back(c);
    int16_t& byte = target_byte(c);
    byte = static_cast<int16_t>(byte | (bits & 0xFF));
    write_board(c);
}

void clear_control_bit(Controller& c, int bits) {
    read_back(c);
    int16_t& byte = target_byte(c);
    byte = static_cast<int16_t>(byte & ~bits & 0xFF);
    write_board(c);
}

void show_control_byte(Controller& c) {
    locate(c, 16, 5);
    print_blanks(c, 33);
    locate(c, 16, 5);
    if (c.test.Simulate_flag == 0) {
        print_text(c, "Control byte sent " + bits_text(c.board.Control_byte));
    } else {
        set_colour(c, 14);
        print_text(c, "Control test byte " + bits_text(c.board.Test_control_byte));
        set_colour(c, 7);
    }
}

void show_control_status(Controller& c) {
    c.board.Control_readback = c.io.ports->in(static_cast<uint16_t>(c.board.Board_port));
    locate(c, 17, 5);
    print_blanks(c, 29);
    locate(c, 17, 5);
    print_text(c, "Control status ");
    if (c.test.Simulate_flag == 0) {
        print_text(c, bits_text(c.board.Control_readback));
    } else {
        set_colour(c, 14);
        print_text(c, "no board I/O");
        set_colour(c, 7);
    }
}

void output_test(Controller& c, int fkey) {
    if (fkey < 1 || fkey > 8) return;
    const OutputInfo& out = Outputs[fkey - 1];
    int bit = 1 << (fkey - 1);
    if (fkey >= 5) read_back(c);
    int16_t& byte = target_byte(c);
    byte = static_cast<int16_t>(byte | bit);
    write_board(c);
    if (fkey >= 5 && c.test.Simulate_flag == 1) c.io.speaker->play(c.core.*out.tune);
    show_control_byte(c);
    show_control_status(c);
    put(c, out.row, 3, 14, "*");
    send_x10(c, 4, out.x10_unit, 20);
    set_colour(c, 12);
    if (c.x10.X10_present_flag == 1) put(c, out.row, 2, 12, "x");
    set_colour(c, 7);

    if (fkey == 4) {
        ScheduleState& s = c.schedule;
        s.Fan_test_flag = 1;
        int16_t therm = c.temp.Therm_avg[3], lm335 = c.temp.LM335_avg[2];
        c.temp.Therm_avg[3] = 0;
        c.temp.LM335_avg[2] = 0;
        fan_on(c, Living_fan);
        fan_on(c, Attic_fan);
        c.temp.Therm_avg[3] = therm;
        c.temp.LM335_avg[2] = lm335;
        s.Fan_test_flag = 0;
    }
}
