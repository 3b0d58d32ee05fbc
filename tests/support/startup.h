#pragma once
// How long start-up keeps the simulated clock before the first control
// cycle: the thermistor calibration stays on the screen for 2 s, and the
// first scan of an absent A/D card waits one settling time before it gives
// up. Events meant for the first cycles come this much later.
constexpr double Startup_seconds = 2.1;
