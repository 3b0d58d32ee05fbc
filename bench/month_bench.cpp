// A month in the life of an armed house, rehearsed in virtual time: the
// schedule switching the lights every evening, the door unlocked and locked
// again every night, and every third night a window forced open with motion
// in the living room until the alarm has run its course. Reports the wall
// time and the memory: the peak resident size of the process and what the
// heap gained from the fourth day to the end of the run, neither of which
// may grow with the number of days (compare the 10- and the 30-day runs;
// the heap in use at the end also holds the benchmark library's records of
// the runs before).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include "house/house.h"
#include "workdir.h"

namespace {

constexpr double Day = 86400;
constexpr uint8_t Locked = 255, Unlocked = 254;
constexpr uint8_t Break_in = 255 & ~4 & ~16;  // upstairs window, living room motion
constexpr uint8_t Window_open = 255 & ~4;

// One day of the script, from noon; each day books the next, so that the
// pending script does not grow with the length of the run.
void book_day(sim::House& h, int d, int days) {
    if (d >= days) return;
    // Home at 23:30 for ten minutes, then locked up again.
    h.at(11.5 * 3600, [](sim::House& x) { x.set_sensors(Unlocked); });
    h.at(11.5 * 3600 + 600, [](sim::House& x) { x.set_sensors(Locked); });
    if (d % 3 == 2) {
        // 03:00 the next morning: a window forced, someone inside for a
        // minute, the window left open for ten more, then quiet.
        h.at(15 * 3600, [](sim::House& x) { x.set_sensors(Break_in); });
        h.at(15 * 3600 + 60, [](sim::House& x) { x.set_sensors(Window_open); });
        h.at(15 * 3600 + 660, [](sim::House& x) { x.set_sensors(Locked); });
    }
    h.at(Day, [d, days](sim::House& x) { book_day(x, d + 1, days); });
}

long peak_rss_kb() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

void BM_month(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    double heap_at_day_4 = 0, heap_at_end = 0;
    for (auto _ : state) {
        BenchDir dir("housectl-month");
        sim::House h(2025, 11, 3, 12 * 3600.0);
        h.keep_transcript = false;
        h.system_log.keep = false;
        book_day(h, 0, days);
        // After the first alarm has run its course.
        h.at(3 * Day, [&](sim::House&) { heap_at_day_4 = static_cast<double>(mallinfo2().uordblks); });
        h.run(days * Day);
        heap_at_end = static_cast<double>(mallinfo2().uordblks);
        benchmark::DoNotOptimize(h.controller.alarm.Alarm_start);
    }
    state.counters["days"] = days;
    state.counters["peak_rss_kB"] = static_cast<double>(peak_rss_kb());
    state.counters["heap_kB"] = heap_at_end / 1024.0;
    // What the heap gained from the fourth day to the end of the run.
    state.counters["heap_growth_B"] = heap_at_end - heap_at_day_4;
}
// 10 days first, so that the 30-day run's peak shows any growth beyond it.
BENCHMARK(BM_month)->Arg(10)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
