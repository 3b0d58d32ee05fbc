// The control byte: read-modify-write switching and its two status lines.
#include "board/board.h"
#include "board/control_byte.h"
#include "console/numtext.h"
#include "console/regions.h"
#include "console/screen.h"
#include "state/controller.h"

// The loops in markers.cpp walk this table in order, so it also fixes the order of markers, X-10
// commands and tunes. The lights have no tune, and sound_outputs passes over them.
const Output Outputs[8] = {
    {Living_light_bit, line_of(Regions::output_lines, 0).row, 6, nullptr},
    {Kitchen_light_bit, line_of(Regions::output_lines, 1).row, 7, nullptr},
    {Backroom_light_bit, line_of(Regions::output_lines, 2).row, 4, nullptr},
    {Bedroom_light_bit, line_of(Regions::output_lines, 3).row, 5, nullptr},
    {Aux_bit, line_of(Regions::output_lines, 4).row, 8, &CoreState::Aux_tune},
    {Bell_bit, line_of(Regions::output_lines, 5).row, 9, &CoreState::Bell_tune},
    {Horn1_bit, line_of(Regions::output_lines, 6).row, 10, &CoreState::Horn1_tune},
    {Horn2_bit, line_of(Regions::output_lines, 7).row, 11, &CoreState::Horn2_tune},
};

void read_back(Controller& c) { c.board.Control_byte = c.io.ports->in(static_cast<uint16_t>(c.board.Board_port)); }

void write_board(Controller& c) {
    c.io.ports->out(static_cast<uint16_t>(c.board.Board_port), static_cast<uint8_t>(c.board.Control_byte & 0xFF));
}

// Returned by reference, so the caller changes the chosen byte in place.
int16_t& target_byte(Controller& c) {
    return c.test.Simulate_flag == 1 ? c.board.Test_control_byte : c.board.Control_byte;
}

void select_board_port(Controller& c) {
    c.board.Board_port = c.test.Simulate_flag == 1 ? Simulated_board_address : Board_address;
}

void board_mode_changed(Controller& c) {
    // Must come before read_back below, which reads whatever address Board_port holds.
    select_board_port(c);
    c.board.Fake_sensor_byte = 255;
    if (c.test.Simulate_flag == 0) read_back(c);
}

// The latch is read first so that outputs already on stay on: 0x20 read back and 0x40 asked for
// gives 0x60. While simulating, the change goes into the test byte, and write_board sends
// Control_byte just as it was read.
void set_control_bit(Controller& c, int bits) {
    read_back(c);
    int16_t& byte = target_byte(c);
    byte = static_cast<int16_t>(byte | (bits & 0xFF));
    write_board(c);
}

void clear_control_bit(Controller& c, int bits) {
    read_back(c);
    int16_t& byte = target_byte(c);
    // ~bits has all the higher bits set, and the 0xFF keeps the result within one byte: 0x60 with
    // 0x20 cleared leaves 0x40.
    byte = static_cast<int16_t>(byte & ~bits & 0xFF);
    write_board(c);
}

void clear_outputs(Controller& c) {
    // Set directly in either mode, not through target_byte, so the write carries 0 even while
    // simulating.
    c.board.Control_byte = 0;
    write_board(c);
    c.board.Test_control_byte = 0;
}

namespace {

// A field of a label and a byte's bits, blanked and written in the colour
// the last writer left: its cells built again only when that colour or the
// byte changes. Made from those alone, so every controller may share one.
class BitsLine {
public:
    BitsLine(const Region& at, const char* label) : at_(at), label_(label) {}

    // The reference is to the one kept field, and the next call with another colour or value
    // overwrites it; put it on the screen before asking again.
    const FixedText& of(int colour, long value) {
        // built_ forces the first build: colour 0 with value 0 would otherwise match the starting
        // values and return cells never made.
        if (!built_ || colour != colour_ || value != value_) {
            cells_ = fixed_field(at_, colour, label_ + bits_text(value));
            colour_ = colour;
            value_ = value;
            built_ = true;
        }
        return cells_;
    }

private:
    Region at_;
    // Only the pointer is kept, so the label must outlive the line; the callers pass literals.
    const char* label_;
    bool built_ = false;
    int colour_ = 0;
    long value_ = 0;
    FixedText cells_;
};

}  // namespace

void show_control_byte(Controller& c) {
    if (c.test.Simulate_flag == 0) {
        static BitsLine line{Regions::control_byte, "Control byte sent "};
        // The colour of the moment is part of the key, since the field takes the colour the last
        // writer left; the same byte in a new colour is built again.
        put(c, line.of(c.screen.colour, c.board.Control_byte));
        return;
    }
    clear_field(c, Regions::control_byte);
    set_colour(c, Regions::control_byte.other_colour);
    print_text(c, "Control test byte ");
    print_text(c, bits_text(c.board.Test_control_byte));
    set_colour(c, Colour::grey);
}

void show_control_status(Controller& c) {
    // Read from the port at every call and kept apart from Control_byte, so the line shows what
    // the board reports, not what was last sent. The read is made while simulating too, though its
    // value is then not shown.
    c.board.Control_readback = c.io.ports->in(static_cast<uint16_t>(c.board.Board_port));
    if (c.test.Simulate_flag == 0) {
        static BitsLine line{Regions::control_status, "Control status "};
        put(c, line.of(c.screen.colour, c.board.Control_readback));
    } else {
        clear_field(c, Regions::control_status);
        print_text(c, "Control status ");
        set_colour(c, Regions::control_status.other_colour);
        print_text(c, "no board I/O");
        set_colour(c, Colour::grey);
    }
}
