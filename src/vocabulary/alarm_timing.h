#pragma once
// The alarm's timings, where the controller defines them: start-up loads
// them into the alarm's state with the schedule, and a reader of the logs
// reckons with the same figures.

struct AlarmTimings {
    // Seconds of alarm time after which each stage comes, the door and window
    // loops are given up, and the quiet time after the last alarm activity
    // after which the controller resets itself.
    float bell_delay, horn1_delay, horn2_delay, aux_delay, window_timeout, shutoff_delay;
    int bell_cycle_passes;  // control cycles between two bell cycles
};
inline constexpr AlarmTimings Normal_alarm_timings{5, 10, 15, 45, 60, 300, 60};
inline constexpr AlarmTimings Test_alarm_timings{5, 10, 15, 45, 60, 10, 10};

// The door clearance counts control cycles (about seconds) from the cycle
// the unlocking is seen in, one step a cycle: an opening in the cycle that
// shows step 4 is an entry without clearance; the cycle that shows 5 says
// "OK"; the level rules still run while the step has not passed 6; the
// welcome comes at step 10.
inline constexpr int Door_step_latch = 4, Door_step_ok = 5, Door_step_last_watched = 6, Door_step_welcome = 10;
