// The X-10 interface on a printer port: the probe, the monitoring toggle,
// the monitor poll and the names it gives the codes it hears.
#include <cstdio>

#include "clock/timecalc.h"
#include "console/regions.h"
#include "console/screen.h"
#include "health/health.h"
#include "logging/logging.h"
#include "state/controller.h"
#include "temperature/temperature.h"
#include "vocabulary/events.h"
#include "x10/x10.h"
#include "x10/x10_port.h"

namespace {
const int Candidates[3] = {0x278, 0x378, 0x3BC};

// What a probe found, told to the health watch when it differs from the
// last probe's finding. An interface that this working directory has seen
// answer and that no address has now is a fault (unplugged, its port
// dead: the fans and the X-10 mirror of the outputs go silent); one never
// seen here is no fault, since a house may have none, and is said once.
// Its first answer here is remembered.
void note_probe(Controller& c) {
    X10State& x = c.x10;
    if (x.X10_present_flag == x.X10_probe_noted) return;  // most probes
    x.X10_probe_noted = x.X10_present_flag;
    if (x.X10_seen < 0) {
        std::string memory;
        x.X10_seen = c.io.files && c.io.files->read_start(X10_memory_file, memory, 64) ? 1 : 0;
    }
    if (x.X10_present_flag == 0) {
        if (x.X10_seen == 1) note_health(c, X10_device, health::Absent);
        else note_health(c, X10_device, health::Not_found, LogSeverity::notice);
        return;
    }
    // One that does not answer its handshake is noted so by the wait.
    if (x.X10_silent_flag == 0) note_health(c, X10_device, health::Ok);
    if (x.X10_seen == 0 && c.io.files) {
        char line[32];
        std::snprintf(line, sizeof line, "answered at 0x%X\r\n", static_cast<unsigned>(x.X10_data_port));
        if (c.io.files->replace(X10_memory_file, line)) x.X10_seen = 1;
    }
}

}  // namespace

void probe_x10_interface(Controller& c) {
    X10State& x = c.x10;
    for (int address : Candidates) {
        x.X10_data_port = static_cast<int16_t>(address);
        x.X10_status_port = static_cast<int16_t>(address + 1);
        x.X10_control_port = static_cast<int16_t>(address + 2);
        x.X10_present_flag = 0;
        x10_write(c, x.X10_data_port, 0xFF);
        uint8_t before = x10_read(c, x.X10_status_port);
        x10_write(c, x.X10_data_port, 0x00);
        x.X10_status_text = "x10";
        if (x10_read(c, x.X10_status_port) != before) {
            x.X10_present_flag = 1;
            // There, but not answering the handshake: usable no more than
            // one that is not there, until it answers again.
            if (x.X10_silent_flag == 1) x.X10_status_text = "x? ";
            note_probe(c);
            return;
        }
    }
    x.X10_status_text = "x? ";
    note_probe(c);
}

void toggle_x10_monitor(Controller& c) {
    X10State& x = c.x10;
    if (x.X10_monitor_flag == 0) {
        x.X10_monitor_flag = 1;
        x.Saved_read_interval = c.temp.Temp_read_interval;
        set_temp_read_interval(c, 0.7f * c.temp.Temp_read_interval);
    } else {
        x.X10_monitor_flag = 0;
        set_temp_read_interval(c, x.Saved_read_interval);
    }
    // Both in the mark's colour of the mode on; the redraw gives the blanks
    // of the mode off their own.
    const ModeText& mark = Regions::x10_mark;
    set_colour(c, mark.at.other_colour);
    locate(c, mark.at);
    print_text(c, x.X10_monitor_flag == 1 ? mark.on : mark.off);
    new_line(c);
    x.X10_device_text = "";
    x.X10_function_text = "";
    blank(c, Regions::x10_received);
}

void clear_x10_received(Controller& c) { c.x10.X10_received_flag = 0; }

void poll_x10_monitor(Controller& c) {
    X10State& x = c.x10;
    if (!x10_may_wait(c, true)) {
        x.X10_received_flag = 0;
        return;
    }
    x.X10_control_shadow = static_cast<int16_t>(x.X10_control_shadow & ~4);
    x10_write(c, x.X10_data_port, 0xE0);
    x.X10_received_flag = 1;
    for (int part = 0; part < 2; ++part) {
        x.X10_control_shadow = static_cast<int16_t>(x.X10_control_shadow & ~1);
        x10_write(c, x.X10_control_port, static_cast<uint8_t>(x.X10_control_shadow));
        // A stuck interface ends the poll without a code.
        if (!x10_wait_status(c, true)) {
            x.X10_received_flag = 0;
            return;
        }
        x.X10_control_shadow = static_cast<int16_t>(x.X10_control_shadow | 2);
        wait_seconds(c, 0.1);
        x10_write(c, x.X10_control_port, static_cast<uint8_t>(x.X10_control_shadow));
        uint8_t s1 = x10_read(c, x.X10_status_port);
        x.X10_control_shadow = static_cast<int16_t>(x.X10_control_shadow & ~2);
        wait_seconds(c, 0.1);
        x10_write(c, x.X10_control_port, static_cast<uint8_t>(x.X10_control_shadow));
        uint8_t s2 = x10_read(c, x.X10_status_port);
        int value = ((s1 >> 4) & 1) * 1 + ((s1 >> 5) & 1) * 2 + (1 - ((s1 >> 7) & 1)) * 4 + ((s2 >> 4) & 1) * 8 +
                    ((s2 >> 5) & 1) * 16;
        if (part == 0) {
            if (value > 15) value -= 16;
            else x.X10_received_flag = 0;
            x.X10_house_code = static_cast<int16_t>(value);
        } else {
            x.X10_key_code = static_cast<int16_t>(value);
        }
        x.X10_control_shadow = static_cast<int16_t>(x.X10_control_shadow | 1);
        x10_write(c, x.X10_control_port, static_cast<uint8_t>(x.X10_control_shadow));
        if (!x10_wait_status(c, false)) {
            x.X10_received_flag = 0;
            return;
        }
    }
    x.X10_device_text = x10_house_name(x.X10_house_code);
    std::string word;
    if (x10_function_word(x.X10_key_code, word)) x.X10_function_text = word;
    if (x.X10_received_flag == 1)
        log_event(c, event_of(EventText::x10_received,
                              short_time_text(c) + " " + x.X10_device_text + " " + x.X10_function_text));
}

std::string x10_house_name(int value) {
    static const char* const names[16] = {"M", "N", "O", "P", "C", "D", "Xmas lights", "Garage light",
                                          "E", "F", "G", "H", "K", "L", "I",           "J"};
    return value >= 0 && value < 16 ? names[value] : "";
}

bool x10_function_word(int value, std::string& word) {
    switch (value) {
        case 16: word = "all off"; return true;
        case 24: word = "all on"; return true;
        case 20: word = "on"; return true;
        case 28: word = "off"; return true;
        default: return false;
    }
}
