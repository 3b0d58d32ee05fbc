// Start-up: the built-in configuration and the steps that lead into the
// control loop.
#include <array>

#include "board/board.h"
#include "clock/timecalc.h"
#include "console/screen.h"
#include "core/console.h"
#include "core/core.h"
#include "health/health.h"
#include "schedule/schedule.h"
#include "state/controller.h"
#include "temperature/temperature.h"
#include "vocabulary/alarm_timing.h"
#include "vocabulary/events.h"
#include "x10/x10.h"

const char* const Season_names[4] = {"-Winter-", "-Spring-", "-Summer-", "-Fall-"};

namespace {

// Season table rows 1..18, columns winter, spring, summer, fall. Rows 14 to
// 18 (fans) are 0 in winter and spring.
const float Season_times[18][4] = {
    {16.00f, 17.30f, 20.00f, 19.15f},  // 1 kitchen on, first
    {19.30f, 20.15f, 20.45f, 20.15f},  // 2 kitchen off, first
    {21.00f, 21.00f, 21.30f, 21.00f},  // 3 kitchen on, second
    {21.45f, 22.15f, 22.45f, 22.15f},  // 4 kitchen off, second
    {16.45f, 19.45f, 20.15f, 20.15f},  // 5 back room on, first
    {18.30f, 21.45f, 21.45f, 21.45f},  // 6 back room off, first
    {20.15f, 22.30f, 22.15f, 22.30f},  // 7 back room on, second
    {23.00f, 23.00f, 23.00f, 23.00f},  // 8 back room off, second
    {18.00f, 18.45f, 21.15f, 20.00f},  // 9 living room on, first
    {21.15f, 20.30f, 22.00f, 21.15f},  // 10 living room off, first
    {22.00f, 21.30f, 20.30f, 22.00f},  // 11 living room on, second
    {1.00f, 1.00f, 1.00f, 1.00f},      // 12 daily reset
    {0.30f, 0.30f, 0.30f, 0.30f},      // 13 random adjustment range
    {0, 0, 15.00f, 15.00f},            // 14 living room fan on
    {0, 0, 17.30f, 17.30f},            // 15 living room fan off
    {0, 0, 19.15f, 19.00f},            // 16 attic fan on
    {0, 0, 21.15f, 21.00f},            // 17 attic fan off
    {0, 0, 80, 80},                    // 18 fan temperature threshold
};

// Timing constants 1..12: normal operation and auto test. Rows 4 to 10 are
// the alarm's.
constexpr std::array<float, 12> timing_constants(std::array<float, 3> first, const AlarmTimings& a,
                                                 std::array<float, 2> last) {
    return {first[0],      first[1],    first[2],         a.bell_delay,    a.horn1_delay,
            a.horn2_delay, a.aux_delay, a.window_timeout, a.shutoff_delay, static_cast<float>(a.bell_cycle_passes),
            last[0],       last[1]};
}
constexpr std::array<float, 12> Normal_constants = timing_constants({10, 8, 60}, Normal_alarm_timings, {900, 60});
constexpr std::array<float, 12> Test_constants = timing_constants({3, 3, 8}, Test_alarm_timings, {7, 2});

int season_column(const std::string& season) {
    for (int i = 0; i < 4; ++i)
        if (season == Season_names[i]) return i;
    return 0;
}

}  // namespace

void season_entry(Controller& c) {
    CoreState& k = c.core;
    k.Season_in_use = k.Season;

    int column = season_column(k.Season_in_use);
    for (int row = 1; row <= 18; ++row) k.Season_table[row] = Season_times[row - 1][column];
    c.schedule.Fan_temp_threshold = static_cast<int16_t>(k.Season_table[18]);

    for (int i = 1; i <= 12; ++i) k.Schedule_constants[i] = Normal_constants[i - 1];

    for (int row = 1; row <= 17; ++row) {
        if (row == 12 || row == 13) continue;
        k.Test_schedule_constants[row] =
            static_cast<int16_t>(basic_int(to_test_seconds(to_seconds(k.Season_table[row]))));
    }
    k.Test_schedule_constants[12] =
        static_cast<int16_t>(basic_int(to_test_seconds(86400.0f + to_seconds(k.Season_table[12]))));
    k.Test_schedule_constants[13] = static_cast<int16_t>(basic_int(1.0f + k.Season_table[13] / 0.06f));
    for (int i = 1; i <= 12; ++i) k.Auto_test_constants[i] = Test_constants[i - 1];

    c.x10.Line_feed = std::string(1, '\n');
    // After a season change as well, the board's address follows simulate I/O.
    select_board_port(c);
    c.temp.AD_port = 816;

    k.Bell_tune = "t240 l64 O4cc.cc.cc.cc.";
    k.Horn1_tune = "t200 l8 O3gc";
    k.Horn2_tune = "t200 l8 O3a-d-";
    k.Aux_tune = "t200 l32 O3dgdgdgdg";

    install_keys(c);

    take_first_temperatures(c);

    clear_screen(c);
    probe_x10_interface(c);
}

int start_up(Controller& c, std::string& error) {
    c.core.Program_revision = "rev 18j ";
    c.core.Program_date = "02-09-07";
    c.x10.X10_monitor_flag = 0;
    c.temp.Temp_source_flag = 1;
    c.test.AD_debug_flag = 0;

    watch_files(c);
    c.x10.Com1 = c.io.serial->open(1, error);
    note_device(c, "COM1", c.x10.Com1 != nullptr);
    if (!c.x10.Com1) return 2;
    // From here on no failure stops the controller.
    std::string ignored;
    c.x10.Com2 = c.io.serial->open(2, ignored);
    note_device(c, "COM2", c.x10.Com2 != nullptr);
    determine_season(c);

    for (ResetCause entry = ResetCause::start;; entry = ResetCause::season) {
        season_entry(c);
        if (run_loop(c, entry) == LoopExit::Ended) return 0;
        c.core.Season_changed = false;
    }
}
