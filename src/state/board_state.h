#pragma once
// The interface board's shared state: the control byte, the sensor byte and
// what the sensors have shown.
#include <array>
#include <cstdint>
#include <string>

// Control byte bits.
enum OutputBit : int16_t {
    Living_light_bit = 1,
    Kitchen_light_bit = 2,
    Backroom_light_bit = 4,
    Bedroom_light_bit = 8,
    Aux_bit = 16,
    Bell_bit = 32,
    Horn1_bit = 64,
    Horn2_bit = 128,
};
constexpr int Light_bits = Living_light_bit | Kitchen_light_bit | Backroom_light_bit | Bedroom_light_bit;
constexpr int Siren_bits = Aux_bit | Bell_bit | Horn1_bit | Horn2_bit;
constexpr int All_output_bits = 255;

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

// The flags of sensors 0..7, in the order of Sensor_words.
inline constexpr int16_t BoardState::*Sensor_flags[8] = {
    &BoardState::Door_locked_flag,    &BoardState::Downstairs_shut_flag, &BoardState::Upstairs_shut_flag,
    &BoardState::Upstairs_clear_flag, &BoardState::Living_clear_flag,    &BoardState::Dining_clear_flag,
    &BoardState::Kitchen_clear_flag,  &BoardState::Backroom_clear_flag,
};
