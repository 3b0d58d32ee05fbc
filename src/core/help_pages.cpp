// The three help pages: text as data, one table per page, drawn on text
// pages 2, 3 and 4 and held on view until an ordinary key is pressed.
#include <span>

#include "clock/timecalc.h"
#include "console/key_intake.h"
#include "console/screen.h"
#include "core/console.h"
#include "state/controller.h"

namespace {

constexpr int Title = Colour::light_green;  // titles, section labels, the prompt
constexpr int Body = Colour::grey;

// One run of text in one colour. Row and column are 1-based and must lie within 25 by 80: locate
// ignores a value out of range, and the text would then land on the row or column left by the
// entry before. A text fits its row when col + length - 1 is at most 80, so a full 80-character
// line has to start at column 1.
struct HelpLine {
    int row, col, colour;
    const char* text;
};

// Its 35 characters, from column 45 of row 25, end at column 79. It is the last entry of each
// table, so it is drawn after the rest and the cursor stays beside it during the wait.
const char* const Prompt = "Any key to return to status screen.";

// A label and the body text after it on the same row are separate entries, because an entry has
// one colour. The body's column follows from the label's length, trailing space included: "TO VIEW
// LOG - " is 14 characters from column 1, so its body starts at 15. When a label changes length
// that column must change too, or the body overwrites the label's end or leaves a gap.
const HelpLine Help_page_1[] = {
    {1, 25, Title, "Cursor Pad Keys: ^ < > v"},
    {3, 1, Title, "TO VIEW LOG - "},
    {3, 15, Body, "Displays the ascii HOUSE.LOG file that records various events and"},
    {4, 1, Body, "control cycles.  The log file records data according the operating mode.  It"},
    {5, 1, Body, "always records the alarm events.  Alt-0 will delete and restart the file."},
    {7, 1, Title, "AUTO TEST - "},
    {7, 13, Body, "Used to run an auto test routine that emulates the normal control"},
    {8, 1, Body, "cycles in about 120 seconds.  The test will continue to repeat.  The number"},
    {9, 1, Body, "of auto tests completed will be displayed next to the cursor keys."},
    {10, 1, Body, "The time ticks during the test are displayed next to the clock in the "},
    {11, 1, Body, "screen lower left corner.  Also used with the Interface Board to simulate"},
    {12, 1, Body, "sensor input to the program to verify alarm responses.  To record the"},
    {13, 1, Body, "control cycles in HOUSE.LOG, use the Log Lights toggle.  The < key "},
    {14, 1, Body, "toggles into and out of the test."},
    {16, 1, Title, "SIMULATE I/O TEST - "},
    {16, 21, Body, "If the interface board is not available, this toggle key"},
    {17, 1, Body, "will allow operating the sensors with the ALT keys.  Can be used in "},
    {18, 1, Body, "conjunction with the Auto Test.  Actual board I/O operation is defeated."},
    {20, 1, Title, "LOG LIGHTS - "},
    {20, 14, Body, "Normally the log file only records sensor events, resets, etc."},
    {21, 1, Body, "When this toggle key is actuated, all the control cycles are logged,"},
    {22, 1, Body, "including the random variable added to the control setpoint [xxx]."},
    {23, 1, Body, "In Auto Test mode the time ticks are also added to the log (xxx)."},
    {25, 45, Title, Prompt},
};

// Some of this text describes the status screen and has to change with it: the four temperatures
// are named in the order of rows 9 to 12 there, and 'Test X done' is the line built from
// Tests_done. Rows 4 and 6 already fill all 80 columns, so longer wording there needs the lines
// wrapped again.
const HelpLine Help_page_2[] = {
    {1, 27, Title, "More Help"},
    {3, 1, Title, "MENU.LOG - "},
    {3, 12, Body, "The console menu screen is saved to a displayable MENU?.LOG file"},
    {4, 1, Body, "after all control, and all alarmed (i.e. door locked) sensor events.  Sequential"},
    {5, 1, Body, "MENU?.LOG files are saved for each sensor event while the house is alarmed."},
    {6, 1, Body, "This file can be used to quickly view the status of the system, either after the"},
    {7, 1, Body, "system is shutdown or concurrently while the alarm system is operating."},
    {8, 1, Body, "MENU?.LOG is a binary bitmap viewed with PAGEVIEW.EXE."},
    {10, 1, Title, "TEMP.LOG - "},
    {10, 12, Body, "Temperature thermistors are measured thru the game port. Hourly "},
    {11, 1, Body, "average temperatures are displayed on right side of sceeen. Reading top to"},
    {12, 1, Body, "bottom; outside, 2nd floor, 1st floor, basement.  The temperatures are saved"},
    {13, 1, Body, "hourly in the file TEMP.LOG .  In auto test mode, the 4 intermediate"},
    {14, 1, Body, "temperature readings used for the average are displayed just under the "},
    {15, 1, Body, "'Test X done'.  Calibration data is obtained from TEMP.INI which is"},
    {16, 1, Body, "generated from THERMSET.EXE. If TEMP.INI is not available, the program does"},
    {17, 1, Body, "not read or record temperatures.  The accuracy of measuring 100K thermistors"},
    {18, 1, Body, "thru the analog game port depends on careful calibration of the thermistors."},
    {19, 1, Body, "The existing system has experienced variable long term temperature drift."},
    {20, 1, Body, "To correct this problem a CIO-DAS08/Jr A/D card is used to read voltages from"},
    {21, 1, Body, "LM335 temperature ic's. These must be initally calibrated to a reference "},
    {22, 1, Body, "voltage but are stable enough that the calibration is coded into the program"},
    {23, 1, Body, "Note that the reference voltage is the 5 vdc PC bus voltage, and changing "},
    {24, 1, Body, "computers requires new calibration for each LM335."},
    {25, 45, Title, Prompt},
};

// 'A/D debug' is quoted from the status screen, which writes it on row 2 while Simulate_flag is 1.
const HelpLine Help_page_3[] = {
    {1, 27, Title, "Even More Help"},
    {3, 1, Title, "CIODAS08.LOG - "},
    {3, 16, Body, "This file records the binary, voltage and calibrated "},
    {4, 1, Body, "temperatures as given by the CIO-DAS08/JR A/D conversion card reading LM335"},
    {5, 1, Body, "ic temperature sensors.  Used for testing purposes and only written to with "},
    {6, 1, Body, "the 'Simulate I/O' mode on.  Screen will have 'A/D debug' on 2nd screen line."},
    {8, 1, Title, "AD_DEGS.LOG - "},
    {8, 15, Body, "This file records the A/D channel calibrated temperatures each"},
    {9, 1, Body, "time the LM335 voltages are read. Used for testing same as ciodas08.log"},
    {11, 1, Title, "USING A PRINTER - "},
    {11, 19, Body, "Alt-P will cause Control and Sensor Events to be sent to a"},
    {12, 1, Body, "printer.  A printer MUST be attached.  Alt-P is a toggle key."},
    {14, 1, Title, "X-10 - "},
    {14, 8, Body, "Alt-x will toggle the line monitoring of X-10 signals. Only house codes,"},
    {15, 1, Body, "not unit codes are available for monitoring. Results are saved in the log."},
    {16, 1, Body, "Off by default. When on, it lengthens the nominal 1 sec polling time by 40%."},
    {18, 1, Title, "SCREEN TEMPERATURES -  "},
    {18, 24, Body, "Alt-t will toggle displaying either temperatures from the"},
    {19, 1, Body, "thermistors read by the game port, or from the CIO-DAS08/JR card reading the"},
    {20, 1, Body, "LM335 ic's.  The affected values are the 'Hr Avg' on the right side of the "},
    {21, 1, Body, "screen and the auto test 15 minute values.  Both values are always logged"},
    {22, 1, Body, "in temp.log."},
    {25, 45, Title, Prompt},
};

// Help page n is drawn on text page n + 1.
const std::span<const HelpLine> Help_pages[3] = {Help_page_1, Help_page_2, Help_page_3};

}  // namespace

// Holds the caller until an ordinary key has been read, then returns with text page 0 written and
// on view. The check on n guards both the table index and the page number: n = 3 takes
// Help_pages[2] and text page 4, the last one there is, and any other n returns with nothing
// changed.
void show_help_page(Controller& c, int n) {
    if (n < 1 || n > 3) return;
    // This has to come before show_page, which changes write_page; after it, the same call would
    // blank the help page and leave the status page as it was.
    clear_screen(c);  // the status page: the loop redraws it afterwards
    show_page(c, n + 1);
    // Each entry writes only its own cells, so without this the gaps between them would keep
    // whatever the text page held before.
    clear_screen(c);
    for (const HelpLine& line : Help_pages[n - 1]) put(c, line.row, line.col, line.colour, line.text);
    // The colour belongs to the Screen and not to a page, so the prompt's light green would
    // otherwise carry over to the next text printed after the return.
    set_colour(c, Colour::grey);
    wait_key_return(c);
}

// The buffer is tried before the first sleep, so an ordinary key already waiting there ends the
// hold at once. The key read is dropped: it only ends the wait.
void wait_key_return(Controller& c) {
    // Command keys never reach the buffer: they stay pending and run once
    // the page has been left. The clock ticks on meanwhile, the wait
    // sleeping a second at a time unless a key comes.
    KeyPress key;
    while (!read_ordinary_key(c, key)) wait_ticks_or_key(c, 18);
    // Writing has to return to page 0 along with the view, or later drawing would still go to the
    // help page.
    show_page(c, 0);
}
