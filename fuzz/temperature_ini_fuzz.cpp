// TEMP.INI as the thermistor calibration reader takes it: any bytes give a
// count of 0..20 fields read, finite values in those fields, and the fields
// not reached untouched.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "temperature/temperature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::array<ThermCalibration, 5> k;
    for (auto& channel : k) channel = {-7, -7, -7, -7, -7};
    int fields = read_temp_ini(text, k);
    if (fields < 0 || fields > 20) std::abort();
    for (int f = 0; f < 20; ++f) {
        const ThermCalibration& c = k[static_cast<size_t>(f / 5 + 1)];
        float v = f % 5 == 0   ? c.Res_offset
                  : f % 5 == 1 ? c.Res_per_count
                  : f % 5 == 2 ? c.SH_a
                  : f % 5 == 3 ? c.SH_b
                               : c.SH_c;
        if (!std::isfinite(v)) std::abort();
        if (f >= fields && v != -7) std::abort();
    }
    if (k[0].Res_offset != -7) std::abort();  // channel 0 is never written
    return 0;
}
