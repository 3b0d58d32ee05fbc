// The random adjustment: a new one drawn after most switchings, and the
// day's event times moved by it.
#include <cstdint>
#include <cstring>

#include "clock/timecalc.h"
#include "schedule/schedule.h"
#include "state/controller.h"

void randomize_schedule(Controller& c) {
    ScheduleState& s = c.schedule;
    float now = clock_seconds(c);
    uint32_t seed;
    static_assert(sizeof seed == sizeof now);
    std::memcpy(&seed, &now, sizeof seed);
    // The generator's own state goes into the seed with the time of day: a
    // cycle that keeps step with the clock tick draws at the same times of
    // day every evening, and from the time alone would draw the same values.
    s.generator.seed(seed ^ s.generator_carry);
    // r uniform in [0, 1) with single precision.
    float r = static_cast<float>(s.generator() >> 8) / 16777216.0f;
    s.generator_carry = static_cast<uint32_t>(s.generator());
    s.Random_adjust = static_cast<int16_t>(1 + basic_int(s.Random_max * r));

    for (int n : {1, 2, 3, 4, 5, 6, 8, 10, 11, 12}) s.Event_time[n] = s.Base_time[n] + s.Random_adjust;
    s.Event_time[13] = s.Base_time[13];
    s.Event_time[9] = s.Event_time[13] + s.Living_off_delay;
    s.Event_time[7] = s.Event_time[9] + s.Bedroom_on_delay;
    s.Event_time[14] = s.Event_time[7] + s.Bedroom_on_span + s.Random_adjust;
    for (int n = 15; n <= 18; ++n) s.Event_time[n] = s.Base_time[n];
}
