// Cost of the event log, the snapshots and the control cycle's own work
// (status screen, sensors, alarm step, change detection) on this machine,
// with a controller on the simulated devices and without the cycle's pause.
#include <benchmark/benchmark.h>

#include "alarm/alarm.h"
#include "board/board.h"
#include "core/console.h"
#include "core/core.h"
#include "house/house.h"
#include "logging/logging.h"
#include "schedule/schedule.h"
#include "workdir.h"

namespace {

// A controller ready to cycle, in a fresh temporary working directory.
struct Rig {
    BenchDir dir;
    sim::House house{2025, 3, 3, 10 * 3600.0};
    Controller& c = house.controller;

    Rig() {
        determine_season(c);
        season_entry(c);
        restart_point(c, ResetCause::start);
        house.transcript.clear();
    }
};

void BM_log_event(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) log_event(rig.c, sensor_event(sensor_bit(1), sensor_bit(1)));
}
BENCHMARK(BM_log_event)->Unit(benchmark::kMicrosecond);

void BM_save_snapshot(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) save_snapshot(rig.c);
}
BENCHMARK(BM_save_snapshot)->Unit(benchmark::kMicrosecond);

// The cycle's work between its clock reading and its key flush, less the
// schedule, with the sensors quiet (no change to handle).
void cycle_work(Controller& c) {
    redraw_status_screen(c);
    read_sensors(c);
    alarm_step(c);
    detect_sensor_change(c);
}

// A quiet cycle as the day has them: a cycle's time passes between two, so
// the clock line shows a new second each time.
void BM_cycle_work_quiet(benchmark::State& state) {
    Rig rig;
    const double cycle = 18 / Ticks_per_second;
    for (auto _ : state) {
        rig.house.clock.advance_to(rig.house.clock.elapsed() + cycle);
        cycle_work(rig.c);
    }
}
BENCHMARK(BM_cycle_work_quiet)->Unit(benchmark::kMicrosecond);

// The same with a sensor change every cycle: each one also saves a snapshot
// and writes (and forces out) a log line.
void BM_cycle_work_sensor_change(benchmark::State& state) {
    Rig rig;
    bool open = false;
    for (auto _ : state) {
        open = !open;
        rig.house.set_sensors(open ? 254 : 255);
        cycle_work(rig.c);
    }
    rig.house.transcript.clear();
}
BENCHMARK(BM_cycle_work_sensor_change)->Unit(benchmark::kMicrosecond);

// The steps one at a time, quiet sensors.
void BM_redraw_status_screen(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) redraw_status_screen(rig.c);
}
BENCHMARK(BM_redraw_status_screen)->Unit(benchmark::kMicrosecond);

void BM_read_sensors(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) read_sensors(rig.c);
}
BENCHMARK(BM_read_sensors)->Unit(benchmark::kMicrosecond);

void BM_alarm_step(benchmark::State& state) {
    Rig rig;
    read_sensors(rig.c);
    for (auto _ : state) alarm_step(rig.c);
}
BENCHMARK(BM_alarm_step)->Unit(benchmark::kMicrosecond);

void BM_detect_sensor_change(benchmark::State& state) {
    Rig rig;
    read_sensors(rig.c);
    for (auto _ : state) detect_sensor_change(rig.c);
}
BENCHMARK(BM_detect_sensor_change)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
