#pragma once
// The event vocabulary: every text the controller logs, with what it is
// about. The controller's loggers build the typed event where it happens
// and hand it on (HOUSE.LOG takes its text, the publisher and the alarm's
// record the rest); readers of old files turn a logged text back into the
// same event with classify(). The names of the kinds, stages and reset
// causes are stable words for other programs.
#include <cstdint>
#include <string>
#include <string_view>

#include "vocabulary/sensors.h"

// What a logged line is about.
enum class EventKind : uint8_t {
    alarm,        // siren stages and bell cycles
    reset,        // "System reset."
    door,         // the kitchen door locked or unlocked
    sensor,       // the other sensors, or several at once
    schedule,     // the lights and the daily all-lights-off line
    temperature,  // the fans, switched by the warmth upstairs
    test,         // auto test and simulate I/O on or off
    system,       // the rest: new logs, X-10 codes received
};
inline constexpr EventKind Event_kinds[] = {EventKind::alarm,  EventKind::reset,    EventKind::door,
                                            EventKind::sensor, EventKind::schedule, EventKind::temperature,
                                            EventKind::test,   EventKind::system};
const char* kind_name(EventKind kind);

// The alarm's siren stages, and the bell's short cycle once the door and
// window loops are given up. The first four are the alarm state's stages,
// in the order of their Stage_logged flags.
enum class SirenStage : uint8_t { none, bell, bell_horn1, bell_horns, aux_alarm, bell_cycle };
inline constexpr SirenStage Siren_stages[] = {SirenStage::bell, SirenStage::bell_horn1, SirenStage::bell_horns,
                                              SirenStage::aux_alarm};
const char* stage_name(SirenStage stage);       // "bell", "bell_horn1", ...; "-" for none
SirenStage stage_named(std::string_view name);  // SirenStage::none for an unknown name
// The stages as a set: bit n for Siren_stages[n].
using SirenStageSet = uint8_t;
constexpr SirenStageSet stage_bit(SirenStage stage) {
    return stage >= SirenStage::bell && stage <= SirenStage::aux_alarm
               ? static_cast<SirenStageSet>(1u << (static_cast<int>(stage) - static_cast<int>(SirenStage::bell)))
               : 0;
}

// Why the controller reset itself: a new row here is a new cause. `hub`:
// the remote clear, the F9 key pressed from the hub.
enum class ResetCause : uint8_t { none, start, restart, season, quiet_delay, f9, hub };
const char* reset_cause_name(ResetCause why);         // "start", ...; "-" for none
ResetCause reset_cause_named(std::string_view name);  // ResetCause::none for an unknown name
// What the cause means, for people: "F9 on the console".
const char* reset_cause_text(ResetCause why);

// The test modes: a rehearsal, not the house itself.
struct TestModes {
    bool simulate = false;   // simulate I/O: the sensors are the Alt keys, the sirens tunes
    bool auto_test = false;  // auto test: the compressed schedule, the 10 s quiet delay
    bool any() const { return simulate || auto_test; }
    bool operator==(const TestModes&) const = default;
};

// The rows of the table of logged texts.
enum class EventText : uint8_t {
    bell_activated,
    bell_horn1_activated,
    bell_horns_activated,
    aux_activated,
    cycle_bell,
    system_reset,
    living_light_on,
    living_light_off,
    kitchen_light_on,
    kitchen_light_off,
    backroom_light_on,
    backroom_light_off,
    bedroom_light_on,
    bedroom_light_off,
    living_fan_on,
    living_fan_off,
    attic_fan_on,
    attic_fan_off,
    all_lights_off,  // "All lights turned off.  " + count + " cycles", while log lights is on
    system_ok,       // the daily line otherwise
    auto_test_on,
    auto_test_off,
    simulate_on,
    simulate_off,
    new_logs,
    x10_received,  // the time, the device and the function heard
    sensors,       // sensor texts, one or several joined by a blank
    other,         // a text of no row (read from a file)
};

// One logged event.
struct Event {
    EventText which = EventText::other;
    EventKind kind = EventKind::system;
    SensorSet sensors = 0;  // the sensors the line names
    SensorSet active = 0;   // of those, the ones that went active (unlocked, open, motion)
    SirenStage stage = SirenStage::none;
    ResetCause why = ResetCause::none;  // a reset's, where the controller says it
    TestModes test;                     // when the controller logged it; unknown (off) for a file's line
    std::string text;                   // as HOUSE.LOG has it
};

// The event of a row of fixed text.
Event event_of(EventText which);
// The event of a row whose text is made up: the count of all_lights_off,
// the whole text of x10_received.
Event event_of(EventText which, std::string_view detail);
// A light switched: lights 0..3 are the living room, kitchen, back room and
// bed room; a fan: 0 the living room's, 1 the attic's.
Event light_event(int light, bool on);
Event fan_event(int fan, bool on);
Event stage_event(SirenStage stage);
Event reset_event(ResetCause why);
// A change of the sensors `changed`, of which `active` went active: their
// texts in bit order, joined by a blank.
Event sensor_event(SensorSet changed, SensorSet active);

// A logged text as the controller would have said it: its row, or several
// sensor texts, or EventText::other (kind system) for any other text.
Event classify(std::string_view text);
