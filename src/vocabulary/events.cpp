/*
 * Builds typed events from what happened, and turns a logged text back into such an event. Both
 * directions rest on one table of fixed texts, reached by enum value when building and searched by
 * text when classifying; sensor changes have no row and are composed from the sensors' own texts.
 * The name tables for kinds, stages and reset causes are likewise indexed by enum value, so their
 * order must follow the enums. The tables are constant and no state passes from one call to the
 * next.
 */
#include "vocabulary/events.h"

namespace {

// `tail` also marks the sort of row: null means the text is fixed and must match exactly, non-null
// that a detail follows `text`. An empty tail still marks a made-up text, one with nothing after
// its detail.
struct Row {
    EventText which;
    EventKind kind;
    SirenStage stage;
    const char* text;  // the whole text; for a made-up one the part before its detail
    const char* tail;  // after the detail
};

// Every text the controller logs but the sensors' (Sensor_words), in the
// order of EventText.
const Row Rows[] = {
    {EventText::bell_activated, EventKind::alarm, SirenStage::bell, "Bell activated.", nullptr},
    {EventText::bell_horn1_activated, EventKind::alarm, SirenStage::bell_horn1, "Bell + Horn1 activated.", nullptr},
    {EventText::bell_horns_activated, EventKind::alarm, SirenStage::bell_horns, "Bell + Horn1 + Horn2 activated.",
     nullptr},
    {EventText::aux_activated, EventKind::alarm, SirenStage::aux_alarm, "Aux alarm activated.", nullptr},
    {EventText::cycle_bell, EventKind::alarm, SirenStage::bell_cycle, "Cycle bell.", nullptr},
    {EventText::system_reset, EventKind::reset, SirenStage::none, "System reset.", nullptr},
    {EventText::living_light_on, EventKind::schedule, SirenStage::none, "Living room light on.", nullptr},
    {EventText::living_light_off, EventKind::schedule, SirenStage::none, "Living room light off.", nullptr},
    {EventText::kitchen_light_on, EventKind::schedule, SirenStage::none, "Kitchen light on.", nullptr},
    {EventText::kitchen_light_off, EventKind::schedule, SirenStage::none, "Kitchen light off.", nullptr},
    {EventText::backroom_light_on, EventKind::schedule, SirenStage::none, "Backroom light on.", nullptr},
    {EventText::backroom_light_off, EventKind::schedule, SirenStage::none, "Backroom light off.", nullptr},
    {EventText::bedroom_light_on, EventKind::schedule, SirenStage::none, "Bed room light on.", nullptr},
    {EventText::bedroom_light_off, EventKind::schedule, SirenStage::none, "Bed room light off.", nullptr},
    // The fans are switched by the warmth upstairs.
    {EventText::living_fan_on, EventKind::temperature, SirenStage::none, "Living rm fan on.", nullptr},
    {EventText::living_fan_off, EventKind::temperature, SirenStage::none, "Living rm fan off.", nullptr},
    {EventText::attic_fan_on, EventKind::temperature, SirenStage::none, "Attic fan on.", nullptr},
    {EventText::attic_fan_off, EventKind::temperature, SirenStage::none, "Attic fan off.", nullptr},
    {EventText::all_lights_off, EventKind::schedule, SirenStage::none, "All lights turned off.  ", " cycles"},
    {EventText::system_ok, EventKind::schedule, SirenStage::none, "System OK", nullptr},
    {EventText::auto_test_on, EventKind::test, SirenStage::none, "System in auto test mode. ", nullptr},
    {EventText::auto_test_off, EventKind::test, SirenStage::none, "System out of auto test mode. ", nullptr},
    {EventText::simulate_on, EventKind::test, SirenStage::none, "System in simulate I/O test mode. ", nullptr},
    {EventText::simulate_off, EventKind::test, SirenStage::none, "System out of simulate I/O test mode. ", nullptr},
    {EventText::new_logs, EventKind::system, SirenStage::none, "New alarm log file started.", nullptr},
    {EventText::x10_received, EventKind::system, SirenStage::none, "", ""},
};

// Indexed by the value of EventKind, and the next table by that of SirenStage; a name moved here
// would rename a different enumerator.
const char* const Kind_names[] = {"alarm", "reset", "door", "sensor", "schedule", "temperature", "test", "system"};
const char* const Stage_names[] = {"-", "bell", "bell_horn1", "bell_horns", "aux_alarm", "bell_cycle"};

struct Cause {
    const char* name;
    const char* text;
};
const Cause Causes[] = {
    {"-", "a reset"},
    {"start", "the controller started afresh (a power cut, or a new start of the program)"},
    {"restart", "a restart of the control loop (auto test toggled)"},
    {"season", "start-up run again for the new season"},
    {"quiet_delay", "reset by the controller after the quiet delay"},
    {"f9", "reset by F9 on the console"},
    {"hub", "reset by the remote clear from the hub (F9 pressed from outside)"},
};
// Ties the number of rows to the last cause. A cause added after `hub` needs its row and its name
// in this check; the order of the rows is not checked.
static_assert(std::size(Causes) == static_cast<size_t>(ResetCause::hub) + 1);

// Sensors, cause and test modes keep their defaults, as a row knows nothing of them.
Event from_row(const Row& r) {
    Event e;
    e.which = r.which;
    e.kind = r.kind;
    e.stage = r.stage;
    e.text = r.text;
    return e;
}

// substr stops at the end of `text`, so a text shorter than `head` simply compares unequal.
bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The sensors whose texts, joined by blanks, make up `text` exactly: false
// when it is no such text.
bool sensor_texts(std::string_view text, SensorSet& sensors, SensorSet& active) {
    // The sensors' texts are tried whole at each position rather than cutting `text` at its
    // blanks. On false both sets may be partly filled.
    sensors = active = 0;
    size_t at = 0;
    while (at < text.size()) {
        bool found = false;
        for (int n = 0; n < Sensor_count && !found; ++n)
            for (bool goes_active : {false, true}) {
                std::string_view part = goes_active ? Sensor_words[n].active_event : Sensor_words[n].quiet_event;
                if (text.compare(at, part.size(), part) != 0) continue;
                size_t end = at + part.size();
                // The match must end at a blank or at the end of the text; otherwise it is only
                // the beginning of some longer word.
                if (end != text.size() && text[end] != ' ') continue;
                // A sensor can change only once in a line, so a second text of the same one means
                // this is no sensor line.
                if (sensors & sensor_bit(n)) return false;
                sensors |= sensor_bit(n);
                if (goes_active) active |= sensor_bit(n);
                at = end + 1;
                found = true;
                break;
            }
        if (!found) return false;
    }
    // `at` always steps over one separator, so after a text that ends flush it is size + 1: a
    // match ending at 10 of 10 characters leaves 11. A trailing blank leaves it at size and is
    // refused, and an empty text fails on the empty set.
    return sensors != 0 && at == text.size() + 1;
}

}  // namespace

const char* kind_name(EventKind kind) { return Kind_names[static_cast<int>(kind)]; }

const char* stage_name(SirenStage stage) { return Stage_names[static_cast<int>(stage)]; }

SirenStage stage_named(std::string_view name) {
    // Starts at 1 to pass over "-", which yields none just as an unknown name does.
    // reset_cause_named does the same.
    for (size_t n = 1; n < sizeof Stage_names / sizeof Stage_names[0]; ++n)
        if (name == Stage_names[n]) return static_cast<SirenStage>(n);
    return SirenStage::none;
}

const char* reset_cause_name(ResetCause why) { return Causes[static_cast<int>(why)].name; }
const char* reset_cause_text(ResetCause why) { return Causes[static_cast<int>(why)].text; }

ResetCause reset_cause_named(std::string_view name) {
    for (size_t n = 1; n < sizeof Causes / sizeof Causes[0]; ++n)
        if (name == Causes[n].name) return static_cast<ResetCause>(n);
    return ResetCause::none;
}

namespace {

// The row of `which`; none for the composed and the unknown texts.
const Row* row_of(EventText which) {
    size_t n = static_cast<size_t>(which);
    // `sensors` and `other` come after the last row in EventText, so their values fall outside the
    // table and give null. A new fixed text must go before them, with its row at the same place.
    return n < sizeof Rows / sizeof Rows[0] ? &Rows[n] : nullptr;
}

}  // namespace

Event event_of(EventText which) {
    const Row* r = row_of(which);
    if (r) return from_row(*r);
    Event e;
    e.which = which;
    return e;
}

Event event_of(EventText which, std::string_view detail) {
    Event e = event_of(which);
    e.text.append(detail);
    // The row's head is already in the text, so the count "12" for all_lights_off gives "All
    // lights turned off.  12 cycles".
    if (const Row* r = row_of(which); r && r->tail) e.text += r->tail;
    return e;
}

Event light_event(int light, bool on) {
    // Relies on the on and off texts alternating in EventText, light by light. Light 2 going off
    // is 6 + 4 + 1 = 11, backroom_light_off. `light` is not checked and must be 0 to 3.
    return event_of(static_cast<EventText>(static_cast<int>(EventText::living_light_on) + 2 * light + (on ? 0 : 1)));
}

Event fan_event(int fan, bool on) {
    // The same reckoning from living_fan_on: fan 1 going on is 14 + 2 + 0 = 16, attic_fan_on.
    // `fan` must be 0 or 1.
    return event_of(static_cast<EventText>(static_cast<int>(EventText::living_fan_on) + 2 * fan + (on ? 0 : 1)));
}

Event stage_event(SirenStage stage) {
    for (const Row& r : Rows)
        if (r.stage == stage && stage != SirenStage::none) return from_row(r);
    return event_of(EventText::other);
}

Event reset_event(ResetCause why) {
    Event e = event_of(EventText::system_reset);
    e.why = why;
    return e;
}

Event sensor_event(SensorSet changed, SensorSet active) {
    Event e;
    e.which = EventText::sensors;
    e.sensors = changed;
    // Masked so that `active` never names a sensor outside `changed`.
    e.active = static_cast<SensorSet>(active & changed);
    // A door event only when sensor 0 changed alone; together with others the line counts as a
    // sensor event.
    e.kind = changed == sensor_bit(0) ? EventKind::door : EventKind::sensor;
    for (int n = 0; n < Sensor_count; ++n) {
        if (!(changed & sensor_bit(n))) continue;
        if (!e.text.empty()) e.text += ' ';
        e.text += (e.active & sensor_bit(n)) ? Sensor_words[n].active_event : Sensor_words[n].quiet_event;
    }
    return e;
}

Event classify(std::string_view text) {
    for (const Row& r : Rows) {
        // A made-up text is known by its head, without the blanks before its detail.
        std::string_view head = r.text;
        if (r.tail)
            while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
        // An empty head would match every text, so the x10_received row is passed over and such a
        // text ends as `other`. A fixed text must match in full, its trailing blank included.
        if (r.tail ? head.empty() || !starts_with(text, head) : text != head) continue;
        Event e = from_row(r);
        e.text = std::string(text);
        return e;
    }
    SensorSet sensors = 0, active = 0;
    if (sensor_texts(text, sensors, active)) {
        Event e = sensor_event(sensors, active);
        // Keeps the text as it was read: sensor_event joins its texts in bit order, while the line
        // may have them in another.
        e.text = std::string(text);
        return e;
    }
    // Nothing matched: the defaults already say `other` and kind system, so only the text is
    // filled in.
    Event e;
    e.text = std::string(text);
    return e;
}
