#pragma once
// Interface board: the control byte (outputs) and the sensor byte (inputs).
#include <cstdint>
#include <string>

struct Controller;
struct BoardState;
struct CoreState;

// Control byte bits.
enum OutputBit : int16_t {
    Living_light_bit = 1, Kitchen_light_bit = 2, Backroom_light_bit = 4, Bedroom_light_bit = 8,
    Aux_bit = 16, Bell_bit = 32, Horn1_bit = 64, Horn2_bit = 128,
};
constexpr int Light_bits = Living_light_bit | Kitchen_light_bit | Backroom_light_bit | Bedroom_light_bit;
constexpr int All_output_bits = 255;

// One output of the control byte.
struct Output {
    int bit;
    int row;       // of its marker pair and its test line on the status screen
    int x10_unit;  // the X-10 module that mirrors it, on house C
    const char* name;  // as the event texts name it
    const std::string CoreState::*tune;  // played in its place while simulating; none for the lights
};
// Outputs 0..7 in bit order: the living room, kitchen, back room and bed
// room lights, the aux alarm, the bell, horn 1 and horn 2.
extern const Output Outputs[8];

// Where the board is, and where it is looked for while simulate I/O is on:
// nothing answers there, so no write reaches the real board.
constexpr int16_t Board_address = 896, Simulated_board_address = 988;

// What a sensor watches.
enum class SensorKind { lock, opening, window, motion };

// One sensor of the sensor byte, and what it is called where it is shown.
struct Sensor {
    int16_t BoardState::*flag;  // 1 = quiet
    SensorKind kind;
    const char* name;       // its own, for other programs: kitchen_door, ...
    const char* flag_name;  // its flag's, for other programs: door_locked, ...
    const char* title;      // as people call it: "Kitchen door", ...
    const char* quiet_line;   // its status line
    const char* active_line;  // with the first-seen time, but the door's
    const char* quiet_event;
    const char* active_event;
};
// Sensors 0..7 in bit order: the kitchen door's lock, the downstairs doors
// and windows, the upstairs windows, the motion upstairs, in the living
// room, the dining room, the kitchen and the back room.
extern const Sensor Sensor_list[8];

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
void read_sensors(Controller& c);        // the sensor reading step
void detect_sensor_change(Controller& c);  // the sensor value line and change detection
void sensor_changed(Controller& c);
// The event text of sensor bit 0..7 going quiet ("Kitchen Door locked.")
// or active ("Kitchen Door UNLOCKED."); a change of several bits is their
// texts joined by a blank.
const char* sensor_event_text(int bit, bool quiet);
void flip_fake_sensor(Controller& c, int bit);  // Alt-1..Alt-8: bit 0..7
// restart_point: no sensor seen active yet, and no sensor byte seen (255),
// so the first reading counts as a change.
void restart_sensor_watch(Controller& c);
// Alarmed_sensor_events, the snapshot number: one more alarmed event (it
// stays at its limit rather than wrapping to a negative number), or none.
void count_alarmed_event(Controller& c);
void clear_alarmed_events(Controller& c);
