#pragma once
// Rehearsal scenarios: a text script of inputs and waits, checked whole
// before anything runs, then played against the controller in a simulated
// house. The commands and the transcript are described in docs/housesim.md.
#include <array>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>
#include <vector>

namespace sim {

class House;

struct ScenarioStep {
    enum class Kind {
        Sensors,
        Keys,
        Screen,
        X10Absent,
        X10At,
        X10Receive,
        X10Silent,
        Com2Absent,
        PrinterAbsent,
        Disk,
        ADCardAbsent,
        ADCardStuck,
        ADCardInput,
        LM335,
        GamePort,
        SerialGone,
        Printer,
        Clock,
        Power,
        Broker
    };
    Kind kind = Kind::Screen;
    int line = 0;
    double at = 0;  // seconds after the start
    // Sensor byte, address, house and key values, disk state, serial port
    // and whether it is gone, whether the printer is jammed, whether the
    // power goes (1) or comes back (0), or the broker's state (0 up, 1 down,
    // 2 refusing; 3: slow by `seconds`; 4: discovery; 5: the remote clear
    // with the code `text`; 6: `text` published on `topic`, retained when
    // b is 1).
    int a = 0, b = 0;
    double seconds = 0;  // how far the clock is set forward (< 0: back); the broker's delay
    std::vector<std::string> keys;
    std::string topic, text;
    std::array<int, 4> values{};  // the four temperatures or game-port counts
};

struct Scenario {
    int year = 0, month = 0, day = 0;
    double start_seconds = 0;
    std::vector<ScenarioStep> steps;
    double length = 0;         // seconds of simulated time the scenario covers
    bool keys_at_end = false;  // keys pressed at the very last moment
    uint64_t seed = 1;         // draws what a power cut leaves on the disk
};

struct ScenarioProblem {
    int line;
    std::string text;
};

// Read and check a whole scenario. Returns the problems found, in line
// order; empty when the scenario is good.
std::vector<ScenarioProblem> parse_scenario(std::istream& in, Scenario& scenario);

// Check a whole scenario as parse_scenario does, keeping only its start,
// its length and whether keys come at the end: `scenario` holds no steps.
std::vector<ScenarioProblem> check_scenario(std::istream& in, Scenario& scenario);

// Keys pressed at the very end of a scenario get this much more time, so
// the controller serves them before the run stops.
constexpr double Last_keys_grace = 1.0;

// Play a scenario read by parse_scenario, writing the transcript to `out`
// as it happens.
// Returns true when the program ended through F10.
bool run_scenario(const Scenario& scenario, std::FILE* out);
// The same for a scenario checked by check_scenario, read again from `in`
// (from its beginning) a step at a time as the moments come: memory does
// not grow with the length of the script. Throws std::runtime_error when
// the script no longer checks.
bool run_scenario(std::istream& in, const Scenario& checked, std::FILE* out);

}  // namespace sim
