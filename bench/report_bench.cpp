// housereport over a year of logs: 8,760 TEMP.LOG lines (one an hour),
// 100,000 HOUSE.LOG lines (log lights on, so every line carries the random
// field; an alarm night every ten days) and a night's eight snapshots.
// Limit: the whole page read and written in under 1 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "page/attribute.h"
#include "page/menu_file.h"
#include "report/report.h"
#include "workdir.h"

namespace {

const char* const Day_lines[] = {
    "Living room light on.", "Kitchen light on.",  "Back room light on.",  "Bed room light on.",
    "Living room light off.", "Kitchen light off.", "Back room light off.", "Bed room light off.",
    "Kitchen Door UNLOCKED.", "Downstairs door/window OPEN.", "Downstairs doors/windows closed.",
    "Kitchen Door locked.", "Living rm fan on.", "Living rm fan off.", "Attic fan on.", "Attic fan off.",
};
const char* const Alarm_lines[] = {"Downstairs door/window OPEN.", "Bell activated.", "Bell + Horn1 activated.",
                                   "Bell + Horn1 + Horn2 activated.", "MOTION in living room.",
                                   "Aux alarm activated.", "Cycle bell.", "System reset."};

struct Year {
    BenchDir work{"housereport-bench"};
    const std::filesystem::path& dir = work.path();
    Year() {
        std::ofstream house(dir / "house.log", std::ios::binary), temp(dir / "temp.log", std::ios::binary);
        temp << "\"Ref: basement, 1st floor, 2nd floor, outside.\"\r\n";
        char line[200];
        int lines = 0;
        const long first = day_number({1, 1, 2025});
        for (int day = 0; day < 365; ++day) {
            LogDate date = date_of_day(first + day);
            for (int h = 0; h < 24; ++h) {
                int outside = 20 + (day * 37 + h * 11) % 60 - 10;
                std::snprintf(line, sizeof line,
                              "\"%02d:00:02\",\"%s\",\"therm\",%d,%d,%d,%d,\"LM335\",%d,%d,%d,%d\r\n", h,
                              date_text(date).c_str(), 55, 68, 70, outside, 54, 67, 71, outside + 1);
                temp << line;
            }
            int today = day < 365 - 100000 % 365 ? 100000 / 365 : 100000 / 365 + 1;
            for (int i = 0; i < today; ++i, ++lines) {
                int seconds = 6 * 3600 + i * (16 * 3600 / today);
                bool alarm = day % 10 == 0 && i < 8;
                const char* text = alarm ? Alarm_lines[i] : (i == today - 1 ? "System OK" : Day_lines[i % 16]);
                int random = (i * 7919 + day) % 41 - 20;
                std::snprintf(line, sizeof line, "%s  [%c%d ]   %s    %s\r\n", time_text(seconds).c_str(),
                              random < 0 ? '-' : ' ', random < 0 ? -random : random, date_text(date).c_str(), text);
                house << line;
            }
        }
        PageImage page;
        blank_page(page);
        for (int i = 0; i < Page_bytes; i += 2) page[i + 1] = static_cast<uint8_t>(i % 7 ? 10 : 140);
        for (int n = 0; n < 8; ++n) std::ofstream(dir / ("menu" + std::to_string(n) + ".log"), std::ios::binary)
                                        << encode_menu_file(page);
    }
};

void BM_report_year(benchmark::State& state) {
    Year year;
    size_t bytes = 0, events = 0;
    for (auto _ : state) {
        ReportData data;
        std::string error;
        if (!read_working_directory(year.dir.string(), data, error)) state.SkipWithError(error.c_str());
        std::string page = report_page(data);
        std::ofstream(year.dir / "page.html", std::ios::binary) << page;
        bytes = page.size();
        events = data.house.events.size() + data.temps.records.size();
    }
    state.counters["page_MiB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["lines"] = static_cast<double>(events);
}
BENCHMARK(BM_report_year)->Unit(benchmark::kMillisecond);

}  // namespace
