// The redraw of the status screen's fixed part, once per control cycle:
// the labels that never change and the elements that read
// one way while their mode is on and another while it is off, each built
// once into the cells it puts on the page.
#include <string>
#include <string_view>
#include <vector>

#include "clock/timecalc.h"
#include "console/numtext.h"
#include "console/regions.h"
#include "console/screen.h"
#include "core/console.h"
#include "state/controller.h"
#include "temperature/temperature.h"

namespace {

// A mode element as its two sets of cells.
struct ModeCells {
    FixedText on, off;
    bool leaves_off = false;  // nothing written while off

    explicit ModeCells(const ModeText& e)
        : on(fixed_text(e.at, e.at.other_colour, e.on)),
          off(fixed_text(e.at, e.at.colour, e.off)),
          leaves_off(e.off.empty()) {}
};

// Cursor up, the first of the cursor pad's keys; Alt-1, the first that flips a
// simulated sensor.
constexpr int First_pad_key = 11, First_alt_sensor_key = 15;

// The fixed part of the page, built once into cells: the redraw copies
// them, in the order it always wrote them, so the page it leaves is the
// same cell for cell.
struct FixedPart {
    std::vector<FixedText> labels;
    ModeCells temperature_source{Regions::temperature_source}, x10_mark{Regions::x10_mark},
        test_menu_header{Regions::test_menu_header}, ad_debug_note{Regions::ad_debug_note},
        alt_legend_head{Regions::alt_legend_head}, printer_note{Regions::printer_note};
    std::vector<ModeCells> pad_labels, alt_keys;
    FixedText tests_done_blank = fixed_field(Regions::tests_done_off, Regions::tests_done_off.colour, "");
    FixedText test_samples_blank = fixed_field(Regions::test_samples_off, Regions::test_samples_off.colour, "");

    FixedPart() {
        for (const Label& l : Regions::Labels) labels.push_back(fixed_text(l.at, l.at.colour, l.text));
        const Region& menu = Regions::output_lines;
        for (int n = 1; n <= 10; ++n)
            labels.push_back(fixed_text(line_of(menu, n - 1), menu.colour,
                                        std::string(Key_table[n].label) + " = " + Key_table[n].help));
        for (const Label& l : Regions::Labels_after_menu) labels.push_back(fixed_text(l.at, l.at.colour, l.text));
        const Region& pad = Regions::pad_keys;
        for (int i = 0; i < 4; ++i) {
            const TrappedKey& key = Key_table[First_pad_key + i];
            labels.push_back(fixed_text(line_of(pad, i), pad.colour, key.label));
            // The same in both modes, in the other colour while on.
            std::string help = std::string(" ") + key.help;
            pad_labels.emplace_back(ModeText{Regions::pad_helps[i], help, help});
        }
        for (int i = 0; i < 8; ++i) {
            std::string text = std::string(Key_table[First_alt_sensor_key + i].label) + " = ";
            alt_keys.emplace_back(ModeText{line_of(Regions::alt_keys, i), text, Regions::alt_key_off});
        }
    }
};

const FixedPart& fixed_part() {
    static const FixedPart part;
    return part;
}

// The numbers of the redraw. A temperature's cells are blanked before it
// is written, and "F" follows it.
struct RedrawNumbers {
    FieldCells<double> temperature[4] = {
        FieldCells<double>{line_of(Regions::temperatures, 0)}, FieldCells<double>{line_of(Regions::temperatures, 1)},
        FieldCells<double>{line_of(Regions::temperatures, 2)}, FieldCells<double>{line_of(Regions::temperatures, 3)}};
    FieldCells<double> tests_done{Regions::tests_done};
    FieldCells<double> random_adjust{Regions::random_adjust};
    FieldCells<double> control_events{Regions::control_events};
};

// `label`, the number's console text and `after`, for FieldCells.
auto number_line(std::string_view label, double value, std::string_view after = "") {
    return [=] { return std::string(label) + number_text(value) + std::string(after); };
}

RedrawNumbers& shown() {
    static RedrawNumbers numbers;
    return numbers;
}

void show(Controller& c, const ModeCells& e, bool on) {
    if (on) put(c, e.on);
    else if (!e.leaves_off) put(c, e.off);
}

// Rows 9 to 12: outside, second floor, first floor, basement.
void temperature_column(Controller& c, const FixedPart& f) {
    const TemperatureState& t = c.temp;
    bool lm335 = t.Temp_source_flag == 1;
    show(c, f.temperature_source, lm335);
    for (int i = 0; i < 4; ++i) {
        size_t place = static_cast<size_t>(3 - i);
        int degrees = lm335 ? t.LM335_avg[LM335_channel_of_place[place]] : t.Therm_avg[Therm_channel_of_place[place]];
        put(c, shown().temperature[i].of(degrees, number_line("", degrees, "F")));
    }
}

void tests_done(Controller& c, const FixedPart& f) {
    if (c.test.Auto_test_flag == 1) {
        put(c, shown().tests_done.of(c.test.Tests_done, number_line("Test", c.test.Tests_done, "done")));
    } else {
        put(c, f.tests_done_blank);
        put(c, f.test_samples_blank);
    }
}

void alt_legend(Controller& c, const FixedPart& f, bool on) {
    show(c, f.alt_legend_head, on);
    for (const ModeCells& key : f.alt_keys) show(c, key, on);
}

}  // namespace

void redraw_status_screen(Controller& c) {
    const FixedPart& f = fixed_part();
    const TestModeState& t = c.test;
    put(c, f.labels);
    put(c, Regions::revision, c.core.Program_revision);
    put(c, Regions::program_date, c.core.Program_date);
    put(c, Regions::x10_status, c.x10.X10_status_text);
    temperature_column(c, f);
    show(c, f.x10_mark, c.x10.X10_monitor_flag == 1);
    show(c, f.test_menu_header, t.Simulate_flag == 1);
    show(c, f.ad_debug_note, t.Simulate_flag == 1);
    tests_done(c, f);
    show(c, f.pad_labels[0], false);
    show(c, f.pad_labels[1], t.Auto_test_flag == 1);
    show(c, f.pad_labels[2], t.Simulate_flag == 1);
    show(c, f.pad_labels[3], t.Log_lights_flag == 1);
    show(c, f.printer_note, c.log.Printer_flag == 1);
    alt_legend(c, f, t.Simulate_flag == 1);

    put(c,
        shown().random_adjust.of(c.schedule.Random_adjust, number_line("Random time adj. ", c.schedule.Random_adjust)));
    put(c, shown().control_events.of(c.schedule.Control_events,
                                     number_line("Daily control events ", c.schedule.Control_events)));

    // The clock line blanks the test seconds of auto test after the time.
    TimeAndDate now = time_and_date(c);
    put(c, Regions::clock_time, now.time);
    print_blanks(c, Regions::clock_time.width - static_cast<int>(now.time.size()));
    put(c, Regions::date, now.date);
    print_text(c, " ");
    print_text(c, c.core.Season_in_use);
    set_colour(c, Colour::grey);
}
