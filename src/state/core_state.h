#pragma once
// The controller core's shared state: identification, the season and its
// tables, the timing constants, the tunes and the loop's own flags.
#include <array>
#include <cstdint>
#include <string>

struct CoreState {
    std::string Program_revision;
    std::string Program_date;

    std::string Season;
    std::string Season_in_use;
    // Rows 1..18 of the loaded season's table (index 0 unused).
    std::array<float, 19> Season_table{};
    // Rows 1..12 of the timing constants: normal operation and auto test.
    std::array<float, 13> Schedule_constants{};
    std::array<float, 13> Auto_test_constants{};
    // Auto-test offsets of table rows 1..17 (row 13: the test random range).
    std::array<int16_t, 19> Test_schedule_constants{};

    std::string Bell_tune, Horn1_tune, Horn2_tune, Aux_tune;

    // Set to 1 by a command that wants the loop to start again from
    // restart_point; the loop goes back there at its restart check.
    int16_t Restart_flag = 0;
    float Now_seconds = 0;
    float Snapshot_events = 0;

    // Set by the daily step when the season changed; the loop re-runs
    // start-up from its season re-entry point.
    bool Season_changed = false;
};
