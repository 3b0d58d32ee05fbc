#pragma once
// A simulated house whose temperature readings are taken one at a time,
// without running the control loop, and helpers to read what they leave.
#include "support/house_fixture.h"
#include "temperature/temperature.h"

class Temperatures : public HouseTest {
protected:
    Temperatures() {
        ready_for_readings(house);
        c.temp.Temp_source_flag = 1;
    }

    // A house whose controller reads the A/D card at 816 and sends the
    // hourly summary on COM2, lines ended by a plain line feed.
    static void ready_for_readings(sim::House& h) {
        h.controller.temp.AD_port = 816;
        h.controller.x10.Line_feed = "\n";
        std::string ignored;
        h.controller.x10.Com2 = h.serial.open(2, ignored);
    }

    // Channel n of the thermistors reads `degrees` whatever its count: a
    // resistance of 1 (ln R = 0) leaves only SH_a in the equation.
    static void flat_calibration(TemperatureState& t, int channel, float degrees) {
        t.Therm_calibration[static_cast<size_t>(channel)] = {1, 0, 1 / (degrees + 459.69f), 0, 0};
    }
    void flat_calibration(int channel, float degrees) { flat_calibration(c.temp, channel, degrees); }
    // One thermistor reading with the four channels at these degrees.
    void read_thermistors_at(const std::array<int, 4>& degrees) {
        for (int ch = 1; ch <= 4; ++ch) flat_calibration(ch, static_cast<float>(degrees[static_cast<size_t>(ch - 1)]));
        read_thermistors(c);
    }
    // One scan of the A/D card with the LM335 sensors of channels 1..4 at
    // these degrees.
    void read_ad_card_at(const std::array<double, 4>& degrees) {
        house.lm335(degrees);
        read_ad_card(c);
    }
    // Seconds of the start day: the clock moves there.
    void clock_to(double seconds) { house.clock.advance_to(seconds); }

    // Lines of a file, split at CR LF.
    static std::vector<std::string> file_lines(const std::string& name) { return log_lines(name); }
};
