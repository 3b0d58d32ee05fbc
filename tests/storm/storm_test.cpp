// Seeded storms through housesim: each seed's scenario is run by the
// program itself, which must end on its own in bounded time with status 0
// and nothing on standard error (a sanitizer's report lands there), and the
// transcript and the working directory must pass every check.
//
// STORM_SEEDS=N (and STORM_FIRST_SEED, STORM_DAYS) run other seeds for
// longer: tools/storm does so for the release check.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mqtt/messages.h"
#include "storm/storm.h"
#include "support/workdir.h"

namespace {

// Under the sanitizers a storm day takes several seconds; as built, one or
// two.
#if defined(__SANITIZE_ADDRESS__)
constexpr double Default_days = 2;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double Default_days = 2;
#else
constexpr double Default_days = 3;
#endif
#else
constexpr double Default_days = 3;
#endif

double env_number(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtod(v, nullptr) : fallback;
}

std::vector<uint64_t> seeds() {
    auto first = static_cast<uint64_t>(env_number("STORM_FIRST_SEED", 1));
    auto count = static_cast<uint64_t>(env_number("STORM_SEEDS", 4));
    std::vector<uint64_t> v;
    for (uint64_t s = first; s < first + count; ++s) v.push_back(s);
    return v;
}

// housesim SCENARIO in `dir`, its output and errors in files beside the
// scenario; killed after `limit` seconds. The exit status, or -1 when it
// had to be killed.
int run_housesim(const std::filesystem::path& scenario, const std::filesystem::path& dir, double limit) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::string out = (scenario.parent_path() / "transcript.txt").string();
        std::string err = (scenario.parent_path() / "stderr.txt").string();
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
        execl(HOUSESIM_PATH, "housesim", scenario.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class Storm : public ::testing::TestWithParam<uint64_t> {};

TEST_P(Storm, RunsCleanAndKeepsEveryPromise) {
    const uint64_t seed = GetParam();
    const double days = env_number("STORM_DAYS", Default_days);
    storm::Storm s = storm::generate(seed, days);

    // Kept for replay when the seed fails; removed when it passes. In a
    // directory of this run's own (STORM_RUN_DIR, or one named after the
    // process in the build tree), so that two runs at once keep apart.
    const char* run_dir = std::getenv("STORM_RUN_DIR");
    std::filesystem::path run =
        run_dir && *run_dir ? std::filesystem::path(run_dir)
                            : std::filesystem::path(HOUSE_BUILD_DIR) / ("storm-run-" + std::to_string(::getpid()));
    std::filesystem::path keep = run / ("seed-" + std::to_string(seed));
    std::error_code ec;
    std::filesystem::remove_all(keep, ec);
    std::filesystem::create_directories(keep / "house");
    std::filesystem::path scenario = keep / "storm.scn";
    std::ofstream(scenario) << s.scenario;

    // Generous: a sanitized build runs a storm day in a few seconds.
    int status = run_housesim(scenario, keep / "house", 60 + 120 * days);
    std::vector<std::string> problems;
    if (status != 0)
        problems.push_back("housesim ended with status " + std::to_string(status) +
                           " (-1: it was killed, still running)");
    std::string err = whole_file((keep / "stderr.txt").string());
    if (!err.empty()) problems.push_back("housesim wrote to standard error:\n" + err.substr(0, 4000));
    storm::Tally t;
    if (status == 0)
        for (const std::string& p :
             storm::check(s, whole_file((keep / "transcript.txt").string()), (keep / "house").string(), &t))
            problems.push_back(p);
    std::printf(
        "storm seed %llu, %g days: %d log lines, %d events sent and logged, %d snapshots (%d archived), "
        "%d openings, %d F9 clears, %d resets, %d nightly steps, %d temp.log lines, %d power cuts checked; "
        "broker%s: %d events taken, %d sent again, %d messages dropped\n",
        static_cast<unsigned long long>(seed), days, t.log_lines, t.events, t.snapshots, t.archived, t.openings,
        t.clears, t.resets, t.nightly_steps, t.temp_lines, t.power_cuts, s.broker ? "" : " (none)", t.broker_events,
        t.broker_resent, t.broker_dropped);

    if (problems.empty()) {
        std::filesystem::remove_all(keep, ec);
        std::filesystem::remove(run, ec);  // when no other seed of the run left its own
        return;
    }
    std::string all;
    for (const std::string& p : problems) all += "  " + p + "\n";
    ADD_FAILURE() << "storm seed " << seed << " (" << days << " days) failed:\n"
                  << all << "scenario: " << scenario.string() << "\nreplay: cd " << (keep / "house").string()
                  << " && housesim ../storm.scn";
}

INSTANTIATE_TEST_SUITE_P(Seeds, Storm, ::testing::ValuesIn(seeds()),
                         [](const ::testing::TestParamInfo<uint64_t>& i) { return "seed" + std::to_string(i.param); });

// The generator and the checks themselves: the same seed writes the same
// scenario, and a run with a torn log line, a short snapshot, a stray
// temporary file or a lost event is caught.
TEST(StormChecks, CatchWhatTheyPromiseToCatch) {
    EXPECT_EQ(storm::generate(7, 1).scenario, storm::generate(7, 1).scenario);
    EXPECT_NE(storm::generate(7, 1).scenario, storm::generate(8, 1).scenario);

    storm::Storm s;
    s.start_of_day = 12 * 3600;
    s.length = 100;
    WorkDir work;
    // Each case starts from an empty house directory.
    const std::filesystem::path dir = std::filesystem::path(work.path()) / "house";
    const std::string good_log =
        "12:00:01  03-15-2025    System reset.\r\n12:00:09  [ 12 ]   03-15-2025    Upstairs window OPEN.\r\n";
    const std::string transcript =
        "12:00:00.17 BOARD 00000000\n12:00:01.05 COM2 System reset. 0 F\n12:00:01.16 COM1 System reset. 12:00 "
        "03-15-2025\n"
        "12:00:09.00 COM2 Upstairs window OPEN. 41 F\n12:01:00.00 EXIT\n";
    struct Case {
        const char* what;
        std::string log, snapshot, stray;
        std::string expect;  // part of the one problem, "" for none
    };
    std::string snapshot = std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7) + std::string(4000, ' ') + "\x1A";
    const Case cases[] = {
        {"all well", good_log, snapshot, "", ""},
        {"torn last line", good_log + "12:00:09  03-15-2025    Upst", snapshot, "", "ends inside a line"},
        {"bad date", good_log + "12:00:20  15-03-2025    Kitchen light on.\r\n", snapshot, "", "malformed"},
        {"short snapshot", good_log, snapshot.substr(0, 4007), "", "not a whole snapshot"},
        {"temporary file left", good_log, snapshot, "house.log.tmp", "no business"},
        {"lost event", "", snapshot, "", "not in house.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "house.log", std::ios::binary) << c.log;
        std::ofstream(dir / "menu0.log", std::ios::binary) << c.snapshot;
        if (!c.stray.empty()) std::ofstream(dir / c.stray) << "x";
        std::vector<std::string> problems = storm::check(s, transcript, dir.string());
        if (c.expect.empty()) {
            EXPECT_TRUE(problems.empty()) << problems[0];
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find(c.expect), std::string::npos) << problems[0];
        }
    }
    // A torn temp.log line; a storm that ended on a power cut ends on its
    // POWER line, not on EXIT.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "house.log", std::ios::binary) << good_log;
    std::ofstream(dir / "temp.log", std::ios::binary) << "\"Ref: basement, 1st floor, 2nd floor, outside.\"\r\n\"12:0";
    std::vector<std::string> torn = storm::check(s, transcript, dir.string());
    ASSERT_EQ(torn.size(), 1u);
    EXPECT_NE(torn[0].find("temp.log ends inside a line"), std::string::npos) << torn[0];
    std::filesystem::remove(dir / "temp.log");
    s.ends_with_cut = true;
    EXPECT_EQ(storm::check(s, transcript, dir.string()).size(), 1u);  // EXIT last
    EXPECT_TRUE(storm::check(s, "12:00:00.17 BOARD 00000000\n12:00:30.00 POWER cut\n00:00:00.00 DATE 03-16-2025\n",
                             dir.string())
                    .empty());
    s.ends_with_cut = false;

    // The broker: each line once and in order, unless counted as dropped
    // or still queued when the bridge went; a second copy only after a
    // connection dropped before its acknowledgement.
    {
        storm::Storm b = s;
        b.broker = true;
        b.year = 2025, b.month = 3, b.day = 15;
        b.broker_slow = {{0, 2}};
        const std::string e1 =
            "MQTT housectl/event " + mqtt::event_json("12:00:01", "03-15-2025", classify("System reset."));
        const std::string e2 =
            "MQTT housectl/event " + mqtt::event_json("12:00:09", "03-15-2025", classify("Upstairs window OPEN."));
        const std::string online = "MQTT retained housectl/status online";
        struct Case {
            const char* what;
            std::vector<std::string> mqtt;  // stamped lines
            std::vector<double> drops;
            std::string expect;
        };
        const Case cases[] = {
            {"all arrive", {"12:00:01.10 " + e1, "12:00:09.10 " + e2}, {}, ""},
            {"the last still queued", {"12:00:01.10 " + e1}, {}, ""},
            {"one lost", {"12:00:09.10 " + e2}, {}, "never reached the broker"},
            {"one counted as dropped", {"12:00:09.00 MQTT housectl/dropped 1", "12:00:09.10 " + e2}, {}, ""},
            {"out of order", {"12:00:09.10 " + e2, "12:00:09.20 " + e1}, {}, "does not have there"},
            {"twice, acknowledged before the drop",
             {"12:00:01.10 " + e1, "12:00:05.00 " + online, "12:00:05.00 " + e1, "12:00:09.10 " + e2},
             {3.5},
             "does not have there"},
            {"twice, the drop before its acknowledgement",
             {"12:00:01.10 " + e1, "12:00:05.00 " + online, "12:00:05.00 " + e1, "12:00:09.10 " + e2},
             {2.5},
             ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            b.broker_drops = c.drops;
            std::string t = transcript.substr(0, transcript.rfind("12:01:00.00 EXIT"));
            for (const std::string& l : c.mqtt) t += l + "\n";
            t += "12:01:00.00 EXIT\n";
            std::vector<std::string> problems = storm::check(b, t, dir.string());
            if (c.expect.empty()) {
                EXPECT_TRUE(problems.empty()) << problems[0];
            } else {
                ASSERT_EQ(problems.size(), 1u);
                EXPECT_NE(problems[0].find(c.expect), std::string::npos) << problems[0];
            }
        }
    }

    // An opening of the locked house with no siren after it, and no EXIT.
    s.openings = {2};
    s.com2_gone = {{0, 1000}};
    s.length = 1000;
    std::vector<std::string> problems = storm::check(s, "12:00:00.17 BOARD 00000000\n", dir.string());
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("EXIT"), std::string::npos);
    EXPECT_NE(problems[1].find("no siren"), std::string::npos);
}

}  // namespace
