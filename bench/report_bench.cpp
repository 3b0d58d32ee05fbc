// housereport as its owner runs it, the program itself timed with its peak
// memory (wait4's rusage) and the page it writes:
// - a year of an owner's house: 8,760 TEMP.LOG lines (one an hour), a
//   HOUSE.LOG of about 4,400 lines (the daily line, the kitchen door and the
//   downstairs doors of each day, an alarm night every ten days) and a
//   night's eight snapshots. Limits: 0.1 s, 20 MiB, a page of 2 MB.
// - the same year with log lights on every day: 100,000 HOUSE.LOG lines,
//   every switching logged with the random field. Reported.
// - a HOUSE.LOG of 10 MB of lines it cannot read. Limits: 2 s, 100 MiB.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "page/attribute.h"
#include "page/menu_file.h"
#include "report/report.h"
#include "workdir.h"

extern char** environ;

namespace {

const char* const Switch_lines[] = {
    "Living room light on.",  "Kitchen light on.",  "Back room light on.",  "Bed room light on.",
    "Living room light off.", "Kitchen light off.", "Back room light off.", "Bed room light off.",
    "Living rm fan on.",      "Living rm fan off.", "Attic fan on.",        "Attic fan off.",
};
const char* const Day_lines[] = {"Kitchen Door UNLOCKED.", "Downstairs door/window OPEN.",
                                 "Downstairs doors/windows closed.", "Kitchen Door locked."};
const char* const Alarm_lines[] = {"Downstairs door/window OPEN.",
                                   "Bell activated.",
                                   "Bell + Horn1 activated.",
                                   "Bell + Horn1 + Horn2 activated.",
                                   "MOTION in living room.",
                                   "Aux alarm activated.",
                                   "Cycle bell.",
                                   "System reset."};

// A year's working directory; `switchings` lines a day logged with log
// lights on besides the house's own.
void write_year(const std::filesystem::path& dir, int switchings) {
    std::ofstream house(dir / "house.log", std::ios::binary), temp(dir / "temp.log", std::ios::binary);
    temp << "\"Ref: basement, 1st floor, 2nd floor, outside.\"\r\n";
    char line[200];
    const long first = day_number({1, 1, 2025});
    auto log = [&](int seconds, const LogDate& date, const char* text, int random, bool lights) {
        if (lights)
            std::snprintf(line, sizeof line, "%s  [%c%d ]   %s    %s\r\n", time_text(seconds).c_str(),
                          random < 0 ? '-' : ' ', random < 0 ? -random : random, date_text(date).c_str(), text);
        else
            std::snprintf(line, sizeof line, "%s  %s    %s\r\n", time_text(seconds).c_str(), date_text(date).c_str(),
                          text);
        house << line;
    };
    for (int day = 0; day < 365; ++day) {
        LogDate date = date_of_day(first + day);
        for (int h = 0; h < 24; ++h) {
            int outside = 20 + (day * 37 + h * 11) % 60 - 10;
            std::snprintf(line, sizeof line, "\"%02d:00:02\",\"%s\",\"therm\",%d,%d,%d,%d,\"LM335\",%d,%d,%d,%d\r\n", h,
                          date_text(date).c_str(), 55, 68, 70, outside, 54, 67, 71, outside + 1);
            temp << line;
        }
        bool lights = switchings > 0;
        int random = (day * 7919) % 41 - 20;
        log(3600, date, "System OK", random, lights);
        for (int i = 0; i < 10; ++i)
            log(7 * 3600 + i * 3000, date, Day_lines[i % 4 == 3 && i < 8 ? 2 : i % 4], random, lights);
        log(17 * 3600, date, "Kitchen Door locked.", random, lights);
        for (int i = 0; i < switchings; ++i)
            log(6 * 3600 + i * (16 * 3600 / switchings), date, Switch_lines[i % 12], random, lights);
        if (day % 10 == 0)
            for (int i = 0; i < 8; ++i) log(22 * 3600 + i * (i == 7 ? 60 : 10), date, Alarm_lines[i], random, lights);
    }
    PageImage page;
    blank_page(page);
    for (int i = 0; i < Page_bytes; i += 2) page[i + 1] = static_cast<uint8_t>(i % 7 ? 10 : 140);
    for (int n = 0; n < 8; ++n)
        std::ofstream(dir / ("menu" + std::to_string(n) + ".log"), std::ios::binary) << encode_menu_file(page);
}

// Runs housereport on `dir`; its peak resident memory in KiB, or -1.
long run_report(const std::filesystem::path& dir) {
    std::string in = dir.string(), out = (dir / "page.html").string();
    const char* argv[] = {HOUSEREPORT_PATH, in.c_str(), "-o", out.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int failed = posix_spawn(&pid, HOUSEREPORT_PATH, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

void measure(benchmark::State& state, const std::filesystem::path& dir) {
    long peak = 0;
    for (auto _ : state) {
        long kib = run_report(dir);
        if (kib < 0) {
            state.SkipWithError("housereport failed");
            return;
        }
        peak = std::max(peak, kib);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
    state.counters["page_MB"] = static_cast<double>(std::filesystem::file_size(dir / "page.html")) / 1e6;
}

void BM_report_year(benchmark::State& state) {
    BenchDir work{"housereport-bench"};
    write_year(work.path(), static_cast<int>(state.range(0)));
    measure(state, work.path());
}
BENCHMARK(BM_report_year)->Arg(0)->ArgName("switchings_a_day")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_report_year)->Arg(262)->ArgName("switchings_a_day")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_report_bad_lines(benchmark::State& state) {
    BenchDir work{"housereport-bench"};
    {
        std::ofstream house(work.path() / "house.log", std::ios::binary);
        const std::string block(1 << 20, '\n');
        for (int mib = 0; mib < 10; ++mib) house << block;
    }
    measure(state, work.path());
}
BENCHMARK(BM_report_bad_lines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
