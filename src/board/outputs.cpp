// The control byte: read-modify-write switching, its two status lines, the
// marker column and the output tests F1..F8.
#include "console/numtext.h"
#include "core/controller.h"

const Output Outputs[8] = {
    {Living_light_bit, 5, 6, "Living room light", nullptr},
    {Kitchen_light_bit, 6, 7, "Kitchen light", nullptr},
    {Backroom_light_bit, 7, 4, "Backroom light", nullptr},
    {Bedroom_light_bit, 8, 5, "Bed room light", nullptr},
    {Aux_bit, 9, 8, "Aux alarm", &CoreState::Aux_tune},
    {Bell_bit, 10, 9, "Bell", &CoreState::Bell_tune},
    {Horn1_bit, 11, 10, "Horn1", &CoreState::Horn1_tune},
    {Horn2_bit, 12, 11, "Horn2", &CoreState::Horn2_tune},
};

namespace {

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

void select_board_port(Controller& c) {
    c.board.Board_port = c.test.Simulate_flag == 1 ? Simulated_board_address : Board_address;
}

void board_mode_changed(Controller& c) {
    select_board_port(c);
    c.board.Fake_sensor_byte = 255;
    if (c.test.Simulate_flag == 0) read_back(c);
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

void clear_outputs(Controller& c) {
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
    BitsLine(int row, int col, int width, const char* label) : row_(row), col_(col), width_(width), label_(label) {}

    const FixedText& of(int colour, long value) {
        if (!built_ || colour != colour_ || value != value_) {
            cells_ = fixed_field(row_, col_, width_, colour, label_ + bits_text(value));
            colour_ = colour;
            value_ = value;
            built_ = true;
        }
        return cells_;
    }

private:
    int row_, col_, width_;
    const char* label_;
    bool built_ = false;
    int colour_ = 0;
    long value_ = 0;
    FixedText cells_;
};

}  // namespace

void show_control_byte(Controller& c) {
    if (c.test.Simulate_flag == 0) {
        static BitsLine line{16, 5, 33, "Control byte sent "};
        put(c, line.of(c.screen.colour, c.board.Control_byte));
        return;
    }
    locate(c, 16, 5);
    print_blanks(c, 33);
    locate(c, 16, 5);
    set_colour(c, 14);
    print_text(c, "Control test byte ");
    print_text(c, bits_text(c.board.Test_control_byte));
    set_colour(c, 7);
}

void show_control_status(Controller& c) {
    c.board.Control_readback = c.io.ports->in(static_cast<uint16_t>(c.board.Board_port));
    if (c.test.Simulate_flag == 0) {
        static BitsLine line{17, 5, 29, "Control status "};
        put(c, line.of(c.screen.colour, c.board.Control_readback));
    } else {
        locate(c, 17, 5);
        print_blanks(c, 29);
        locate(c, 17, 5);
        print_text(c, "Control status ");
        set_colour(c, 14);
        print_text(c, "no board I/O");
        set_colour(c, 7);
    }
}

void output_test(Controller& c, int fkey) {
    if (fkey < 1 || fkey > 8) return;
    const Output& out = Outputs[fkey - 1];
    // The alarm outputs take the latch over first; the lights go on from
    // the byte as last known.
    if (fkey >= 5) read_back(c);
    int16_t& byte = target_byte(c);
    byte = static_cast<int16_t>(byte | out.bit);
    write_board(c);
    sound_outputs(c, out.bit);
    show_control_byte(c);
    show_control_status(c);
    mark_switched_on(c, out.bit);
    if (fkey == 4) force_fans_on(c);
}
