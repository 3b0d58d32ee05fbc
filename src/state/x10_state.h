#pragma once
// The shared state of the serial lines and the X-10 interface.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial.h"

// Kept once an X-10 interface has answered a probe in this working
// directory: from then on an interface found at no address is a fault.
inline constexpr char X10_memory_file[] = "x10-interface.txt";

struct X10State {
    std::unique_ptr<SerialLine> Com1;  // channel 8
    std::unique_ptr<SerialLine> Com2;  // channel 9, null when it failed to open
    std::string Line_feed;
    std::string Serial_message;
    std::string Last_logged_text;

    int16_t X10_present_flag = 0;
    std::string X10_status_text;
    int16_t X10_data_port = 0, X10_status_port = 0, X10_control_port = 0;
    int16_t X10_control_shadow = 0;
    float X10_monitor_flag = 0;
    float Saved_read_interval = 0;
    float X10_received_flag = 0;
    int16_t X10_house_code = 0, X10_key_code = 0;
    std::string X10_device_text, X10_function_text;
    int16_t X10_house = 0, X10_unit = 0, X10_function = 0;

    // 1 from the moment a command or poll ran into the handshake's time
    // limit until a handshake completes again; meanwhile commands and polls
    // leave the interface alone but for a short try now and then, and the
    // mark at the top left reads "x? ". It began at X10_silent_since
    // (seconds after midnight) on X10_silent_date; X10_last_try is the
    // clock reading of the last try of a command, X10_last_poll_try that of
    // the monitor's poll.
    int16_t X10_silent_flag = 0;
    float X10_silent_since = 0;
    std::string X10_silent_date;
    float X10_last_try = 0;
    float X10_last_poll_try = 0;

    // The probe's last finding told to the health watch (-1: none yet),
    // and whether this working directory has seen an interface answer (-1:
    // not yet read from X10_memory_file).
    int16_t X10_probe_noted = -1;
    int16_t X10_seen = -1;
};
