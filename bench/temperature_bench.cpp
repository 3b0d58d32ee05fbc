// Controller work of one temperature reading (the game port, then the A/D
// scan) on this machine, with the simulated devices. The settling waits pass
// in virtual time and cost nothing here, so the figure is the work a reading
// adds beyond them. Limit: 3 ms per reading.
#include <benchmark/benchmark.h>

#include <fstream>

#include "house/house.h"
#include "temperature/temperature.h"
#include "workdir.h"

namespace {

// A controller with TEMP.INI loaded, a game port and an A/D card, in a fresh
// temporary working directory.
struct Rig {
    BenchDir dir;
    sim::House house{2025, 3, 3, 10 * 3600.0};
    Controller& c = house.controller;

    explicit Rig(int count) {
        std::ofstream("temp.ini") << "1000,200,4.595E-4,1.16E-4,4.477E-8\r\n"
                                     "2000,200,4.595E-4,1.16E-4,4.477E-8\r\n"
                                     "1000,100,4.595E-4,1.16E-4,4.477E-8\r\n"
                                     "1000,400,4.595E-4,1.16E-4,4.477E-8\r\n";
        house.game_port_counts({count, count, count, count});
        house.lm335({35, 67, 65, 60});
        std::string ignored;
        c.x10.Com2 = house.serial.open(2, ignored);
        c.temp.AD_port = 816;
        load_calibration(c);
        house.transcript.clear();
    }
};

// One reading; every fourth also writes TEMP.LOG and sends the summary.
// The argument is the game-port count of each input: 500 is a room, 32767
// the most the port can count (an input that never drops).
void BM_temperature_reading(benchmark::State& state) {
    Rig rig(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        read_thermistors(rig.c);
        read_ad_card(rig.c);
        rig.house.transcript.clear();
    }
}
BENCHMARK(BM_temperature_reading)->Arg(500)->Arg(Game_port_count_limit)->Unit(benchmark::kMicrosecond);

// The same with A/D debug on: two more file lines per channel.
void BM_temperature_reading_debug(benchmark::State& state) {
    Rig rig(500);
    rig.c.test.AD_debug_flag = 1;
    for (auto _ : state) {
        read_thermistors(rig.c);
        read_ad_card(rig.c);
        rig.house.transcript.clear();
    }
}
BENCHMARK(BM_temperature_reading_debug)->Unit(benchmark::kMicrosecond);

}  // namespace
