/*
 * Records printed lines with all trailing line ends stripped; while absent or jammed, nothing
 * reaches the sink.
 */
#include "platform/sim/printer.h"

namespace sim {

bool RecordedPrinter::print(const std::string& line) {
    if (absent || jammed) return false;
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    sink_("PRINTER " + escape(text));
    return true;
}

}  // namespace sim
