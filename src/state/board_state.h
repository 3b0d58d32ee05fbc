#pragma once
// The interface board's shared state: the control byte, the sensor byte and
// what the sensors have shown.
#include <array>
#include <cstdint>
#include <string>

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
