#pragma once
// Storms: a housesim scenario written from a seed (days of sensor bytes at
// random intervals, random keys, X-10, serial, printer, disk, A/D card and
// game-port faults, power cuts, MQTT broker outages, refusals and slow
// acknowledgements),
// and the checks that the transcript and the working directory must pass
// afterwards, whatever the storm was.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace storm {

// What the checks need to know of the storm besides its transcript; times
// are seconds after the start of the run.
struct Storm {
    uint64_t seed = 0;
    std::string scenario;
    double start_of_day = 0;  // the starting time of day
    double length = 0;        // the run ends here

    // Intervals [from, to) in which the disk could not be written, and in
    // which COM2 was gone or absent.
    std::vector<std::pair<double, double>> disk_failing, com2_gone;
    // The last Alt-0 (HOUSE.LOG started anew), -1 for none.
    double last_new_logs = -1;
    // F9 pressed with simulate I/O off: the board must be cleared.
    std::vector<double> clears;
    // Keys that switch simulate I/O or auto test: near them the board's
    // port and the timings are uncertain. While simulate I/O is on, the
    // board is not written at all.
    std::vector<double> mode_keys;
    std::vector<std::pair<double, double>> simulating;  // simulate I/O on
    // Openings of the house after a long quiet while it stood locked, in
    // normal operation (no test mode) with an X-10 interface that answers
    // or none: the siren must follow.
    std::vector<double> openings;
    // Power cuts and when the power came back; the storm may end on a cut,
    // which leaves the files as the cut left them.
    std::vector<std::pair<double, double>> outages;
    bool ends_with_cut = false;

    // The start date, for the run's time of a HOUSE.LOG line.
    int year = 0, month = 0, day = 0;
    // A broker from the start (the house's bridge configured); the moments
    // an open connection could drop (broker down, power cuts), and how
    // slow the broker acknowledges from each moment on.
    bool broker = false;
    std::vector<double> broker_drops;
    std::vector<std::pair<double, double>> broker_slow;
};

// A storm of `days` simulated days from `seed`; the same seed gives the
// same scenario.
Storm generate(uint64_t seed, double days);

// How much each check had to look at in one run.
struct Tally {
    int log_lines = 0, events = 0, snapshots = 0, archived = 0, openings = 0, clears = 0, resets = 0, nightly_steps = 0,
        temp_lines = 0, power_cuts = 0, broker_events = 0, broker_dropped = 0, broker_resent = 0;
};

// Problems found in a run of `s`: its transcript (housesim's standard
// output) and the working directory it left. Empty when all is well.
std::vector<std::string> check(const Storm& s, const std::string& transcript, const std::string& directory,
                               Tally* tally = nullptr);

}  // namespace storm
