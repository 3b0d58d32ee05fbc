#pragma once
// Interface board: the control byte (outputs) and the sensor byte (inputs).
#include <cstdint>
#include <string>

#include "state/board_state.h"
#include "vocabulary/sensors.h"

struct Controller;
struct CoreState;

// One output of the control byte (its bits in state/board_state.h).
struct Output {
    int bit;
    int row;                             // of its marker pair and its test line on the status screen
    int x10_unit;                        // the X-10 module that mirrors it, on house C
    const std::string CoreState::*tune;  // played in its place while simulating; none for the lights
};
// Outputs 0..7 in bit order: the living room, kitchen, back room and bed
// room lights, the aux alarm, the bell, horn 1 and horn 2.
extern const Output Outputs[8];

// Where the board is, and where it is looked for while simulate I/O is on:
// nothing answers there, so no write reaches the real board.
constexpr int16_t Board_address = 896, Simulated_board_address = 988;

// The status lines of a sensor of the sensor byte; its flag is
// Sensor_flags (1 = quiet), what it watches and what it is called
// Sensor_words, of the same number.
struct Sensor {
    const char* quiet_line;   // its status line
    const char* active_line;  // with the first-seen time, but the door's
};
// Sensors 0..7 in bit order.
extern const Sensor Sensor_list[Sensor_count];
// The sensors active this cycle (flag 0), of those in `among`: the bits at 0
// of the sensor byte, which the sensor step takes the flags from.
inline SensorSet active_sensors(const BoardState& b, SensorSet among = 0xFF) {
    return static_cast<SensorSet>(~b.Sensor_byte & among);
}

// Board_port for the mode: the simulated address while simulate I/O is on.
void select_board_port(Controller& c);
// Simulate I/O switched on or off: the address of the new mode, and all
// eight simulated sensors quiet (255). Back on the board, Control_byte is
// taken from its latch: while simulating it holds what the empty address
// reads (255), which the light tests F1..F4, reading nothing back, would
// otherwise send to the board.
void board_mode_changed(Controller& c);

// Outputs (outputs.cpp)
void set_control_bit(Controller& c, int bits);
void clear_control_bit(Controller& c, int bits);
// Every output off in one write, without reading the latch back; the test
// byte cleared too.
void clear_outputs(Controller& c);
void show_control_byte(Controller& c);
void show_control_status(Controller& c);

// The marker column and the outputs' X-10 mirror (markers.cpp); `bits` are
// control-byte bits, taken in bit order.
// Switched on: "*" by each output, its X-10 on command, and "x" by it where
// the X-10 interface is present.
void mark_switched_on(Controller& c, int bits);
// The two halves of it, for the bell cycle that logs in between: the "*"
// markers; the X-10 commands and the "x" markers.
void mark_commanded(Controller& c, int bits);
void mirror_switched_on(Controller& c, int bits);
// Switched off: the X-10 off commands, then the marker pairs cleared.
void mark_switched_off(Controller& c, int bits);
void send_outputs_x10(Controller& c, int bits, int function);
void clear_markers(Controller& c, int bits);
// While simulating, the tunes that stand in for the outputs.
void sound_outputs(Controller& c, int bits);

// Sensors (sensors.cpp)
void read_sensors(Controller& c);          // the sensor reading step
void detect_sensor_change(Controller& c);  // the sensor value line and change detection
void sensor_changed(Controller& c);
void flip_fake_sensor(Controller& c, int bit);  // Alt-1..Alt-8: bit 0..7
// restart_point: no sensor seen active yet, and no sensor byte seen (255),
// so the first reading counts as a change.
void restart_sensor_watch(Controller& c);
// Alarmed_sensor_events, the snapshot number: one more alarmed event (it
// stays at its limit rather than wrapping to a negative number), or none.
void count_alarmed_event(Controller& c);
void clear_alarmed_events(Controller& c);
