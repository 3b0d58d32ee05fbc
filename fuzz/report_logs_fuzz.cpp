// HOUSE.LOG, TEMP.LOG and the alarm's record from arbitrary bytes: the
// readers take the same input, and whatever they accept goes through the
// page writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReportData report;
    report.dir = "fuzz";
    report.house_name = "house.log";
    report.temp_name = "temp.log";
    report.house = read_house_log(bytes);
    report.temps = read_temp_log(bytes);
    report.record_name = Alarm_record_file;
    LineReader record(report.record.problems,
                      [&](long number, std::string_view line) { take_record_line(report.record, number, line); });
    record.feed(bytes);
    record.finish();
    for (const HouseEvent& e : report.house.events)
        for (char ch : e.text)
            if (static_cast<unsigned char>(ch) < 0x20) std::abort();  // the reader lets no control byte through
    survey_all(report);
    std::string page = report_page(report);
    if (page.find("</html>") == std::string::npos) std::abort();
    return 0;
}
