// Scenario files into the checker: any bytes give a list of problems or a
// checked scenario, never a crash. A short checked scenario is also played
// against the controller, in a directory of its own that is emptied after
// every run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "house/scenario.h"

namespace {

// Longer scenarios are only checked: a day takes too long per input.
constexpr double Longest_played = 120;

std::FILE* transcript_sink() {
    static std::FILE* sink = [] {
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("scenario-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        static const std::filesystem::path made = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::current_path(made.parent_path(), ec);
            std::filesystem::remove_all(made, ec);
        });
        return std::fopen("/dev/null", "w");
    }();
    return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    sim::Scenario scenario;
    auto problems = sim::parse_scenario(in, scenario);
    if (!problems.empty() || scenario.length > Longest_played) return 0;
    sim::run_scenario(scenario, transcript_sink());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(".", ec))
        std::filesystem::remove_all(entry.path(), ec);
    return 0;
}
