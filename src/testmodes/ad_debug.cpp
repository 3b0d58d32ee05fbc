// The A/D debug files CIODAS08.LOG and AD_DEGS.LOG: open while simulate I/O
// is on. Each line is appended whole, opening and closing the file around
// it, so what was written is on the disk even if the program is stopped;
// "open" is the mode, and switching it on creates both files.
#include "clock/timecalc.h"
#include "console/numtext.h"
#include "console/regions.h"
#include "console/screen.h"
#include "state/controller.h"
#include "testmodes/testmodes.h"

namespace {

const char* const Crlf = "\r\n";

const char* file_name(AdDebugFile file) { return file == AdDebugFile::Readings ? Ad_debug_log : Ad_degrees_log; }

// The block each switch-on adds to CIODAS08.LOG: time and date, an empty
// line, and the heading of the columns the A/D card's readings fill.
std::string readings_heading(Controller& c) {
    std::string columns;
    for (const char* item : {"A/D chan", "msb", "lsb", "volts"}) columns = zone_padded(columns + item);
    columns += "deg F";
    return time_text(c) + "  " + date_text(c) + Crlf + Crlf + columns + Crlf;
}

}  // namespace

void toggle_ad_debug(Controller& c) {
    TestModeState& t = c.test;
    const ModeText& note = Regions::ad_debug_note;
    if (t.AD_debug_flag == 0) {
        t.AD_debug_flag = 1;
        put(c, note.at, note.at.other_colour, note.on);
        set_colour(c, Colour::grey);
        c.io.files->append(Ad_debug_log, readings_heading(c));
        c.io.files->append(Ad_degrees_log, "");
    } else {
        t.AD_debug_flag = 0;
        put(c, note.at, note.at.colour, std::string(static_cast<size_t>(note.at.width), ' '));
    }
}

bool write_ad_debug_line(Controller& c, AdDebugFile file, const std::string& line) {
    if (c.test.AD_debug_flag != 1) return false;
    return c.io.files->append(file_name(file), line + Crlf);
}
