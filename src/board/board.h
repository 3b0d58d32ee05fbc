#pragma once
// Interface board: the control byte (outputs) and the sensor byte (inputs).
#include <array>
#include <cstdint>
#include <string>

struct Controller;

// Control byte bits.
enum OutputBit : int16_t {
    Living_light_bit = 1, Kitchen_light_bit = 2, Backroom_light_bit = 4, Bedroom_light_bit = 8,
    Aux_bit = 16, Bell_bit = 32, Horn1_bit = 64, Horn2_bit = 128,
};

struct BoardState {
    int16_t Board_port = 0;
    int16_t Control_byte = 0;
    int16_t Test_control_byte = 0;
    int16_t Control_readback = 0;

    int16_t Sensor_byte = 0;
    int16_t Last_sensor_byte = 0;
    int16_t Fake_sensor_byte = 0;
    int16_t Door_locked_flag = 0;
    int16_t Downstairs_shut_flag = 0;
    int16_t Upstairs_shut_flag = 0;
    int16_t Upstairs_clear_flag = 0;
    int16_t Living_clear_flag = 0;
    int16_t Dining_clear_flag = 0;
    int16_t Kitchen_clear_flag = 0;
    int16_t Backroom_clear_flag = 0;
    // First-seen times and seen flags of sensor bits 1..7 (index = bit).
    std::array<std::string, 8> First_seen_time{};
    std::array<int16_t, 8> Seen_flag{};
    int16_t Changed_bits = 0;
    int16_t Alarmed_at_event = 0;
    int16_t Alarmed_sensor_events = 0;
};

// Outputs (outputs.cpp)
void set_control_bit(Controller& c, int bits);
void clear_control_bit(Controller& c, int bits);
void show_control_byte(Controller& c);
void show_control_status(Controller& c);
void output_test(Controller& c, int fkey);  // fkey 1..8
// The status-screen row of the output with the given control-byte bit.
int output_row(int bit);

// Sensors (sensors.cpp)
void read_sensors(Controller& c);        // the sensor reading step
void detect_sensor_change(Controller& c);  // the sensor value line and change detection
void sensor_changed(Controller& c);
void flip_fake_sensor(Controller& c, int bit);  // Alt-1..Alt-8: bit 0..7
