// The event vocabulary: every text the controller logs and the event it is,
// as the loggers build it and as a reader of an old file gets it back.
#include <gtest/gtest.h>

#include "vocabulary/events.h"

namespace {

// What a text must come to, whether built or read back. The sensors are those the event is about,
// and active holds those of them that are open, unlocked or seeing motion: a door locked again has
// its bit in sensors and 0 in active. Rows may leave out trailing members, which then mean no
// sensors and no stage.
struct Expected {
    EventKind kind;
    SensorSet sensors = 0;
    SensorSet active = 0;
    SirenStage stage = SirenStage::none;
};

}  // namespace

// Each row is checked both ways: the builder must produce the exact text, and classify must get
// the same kind, sensors and stage from that text alone. A change of wording, even of a trailing
// blank, therefore has to reach both the builders and the reader.
TEST(EventVocabulary, EveryLoggedTextIsItsEvent) {
    // The door bit alone makes an event of kind door; together with another sensor the kind is
    // sensor. With door | downstairs changed and door active, sensors is 0x03 and active 0x01, and
    // the text is the UNLOCKED sentence followed by the closed one.
    const SensorSet door = sensor_bit(0), downstairs = sensor_bit(1), upstairs = sensor_bit(2),
                    kitchen_motion = sensor_bit(6);
    // Most texts are fixed, but all_lights_off carries a figure in its middle: " 3" goes between
    // the opening words and " cycles", and the reader still has to recognise the text around it.
    const struct Case {
        Event built;  // as the controller's logger makes it
        const char* text;
        Expected is;
    } cases[] = {
        {stage_event(SirenStage::bell), "Bell activated.", {EventKind::alarm, 0, 0, SirenStage::bell}},
        {stage_event(SirenStage::bell_horn1),
         "Bell + Horn1 activated.",
         {EventKind::alarm, 0, 0, SirenStage::bell_horn1}},
        {stage_event(SirenStage::bell_horns),
         "Bell + Horn1 + Horn2 activated.",
         {EventKind::alarm, 0, 0, SirenStage::bell_horns}},
        {stage_event(SirenStage::aux_alarm), "Aux alarm activated.", {EventKind::alarm, 0, 0, SirenStage::aux_alarm}},
        {stage_event(SirenStage::bell_cycle), "Cycle bell.", {EventKind::alarm, 0, 0, SirenStage::bell_cycle}},
        {reset_event(ResetCause::f9), "System reset.", {EventKind::reset}},
        {sensor_event(door, door), "Kitchen Door UNLOCKED.", {EventKind::door, door, door}},
        {sensor_event(door, 0), "Kitchen Door locked.", {EventKind::door, door, 0}},
        {sensor_event(downstairs, downstairs),
         "Downstairs door/window OPEN.",
         {EventKind::sensor, downstairs, downstairs}},
        {sensor_event(downstairs, 0), "Downstairs doors/windows closed.", {EventKind::sensor, downstairs, 0}},
        {sensor_event(upstairs, upstairs), "Upstairs window OPEN.", {EventKind::sensor, upstairs, upstairs}},
        {sensor_event(upstairs, 0), "Upstairs windows closed.", {EventKind::sensor, upstairs, 0}},
        {sensor_event(sensor_bit(3), sensor_bit(3)),
         "MOTION upstairs.",
         {EventKind::sensor, sensor_bit(3), sensor_bit(3)}},
        {sensor_event(sensor_bit(4), 0), "Clear in living room.", {EventKind::sensor, sensor_bit(4), 0}},
        {sensor_event(sensor_bit(5), sensor_bit(5)),
         "MOTION in dining room.",
         {EventKind::sensor, sensor_bit(5), sensor_bit(5)}},
        {sensor_event(kitchen_motion, 0), "Clear in kitchen.", {EventKind::sensor, kitchen_motion, 0}},
        {sensor_event(sensor_bit(7), sensor_bit(7)),
         "MOTION in back room.",
         {EventKind::sensor, sensor_bit(7), sensor_bit(7)}},
        // Several sensors in one cycle: one line, every one of them named.
        {sensor_event(upstairs | kitchen_motion, upstairs | kitchen_motion),
         "Upstairs window OPEN. MOTION in kitchen.",
         {EventKind::sensor, static_cast<SensorSet>(upstairs | kitchen_motion),
          static_cast<SensorSet>(upstairs | kitchen_motion)}},
        {sensor_event(door | downstairs, door),
         "Kitchen Door UNLOCKED. Downstairs doors/windows closed.",
         {EventKind::sensor, static_cast<SensorSet>(door | downstairs), door}},
        {light_event(0, true), "Living room light on.", {EventKind::schedule}},
        {light_event(1, false), "Kitchen light off.", {EventKind::schedule}},
        {light_event(2, true), "Backroom light on.", {EventKind::schedule}},
        {light_event(3, false), "Bed room light off.", {EventKind::schedule}},
        {fan_event(0, true), "Living rm fan on.", {EventKind::temperature}},
        {fan_event(1, false), "Attic fan off.", {EventKind::temperature}},
        {event_of(EventText::all_lights_off, " 3"), "All lights turned off.   3 cycles", {EventKind::schedule}},
        {event_of(EventText::system_ok), "System OK", {EventKind::schedule}},
        {event_of(EventText::auto_test_on), "System in auto test mode. ", {EventKind::test}},
        {event_of(EventText::auto_test_off), "System out of auto test mode. ", {EventKind::test}},
        {event_of(EventText::simulate_on), "System in simulate I/O test mode. ", {EventKind::test}},
        {event_of(EventText::simulate_off), "System out of simulate I/O test mode. ", {EventKind::test}},
        {event_of(EventText::new_logs), "New alarm log file started.", {EventKind::system}},
        {event_of(EventText::x10_received, "12:00 C3 on"), "12:00 C3 on", {EventKind::system}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(k.built.text, k.text);
        Event read = classify(k.text);
        // Both events go through the same checks. The cast makes the two pointers one type, const
        // Event*, without which the braced list would not compile: k is const and read is not.
        for (const Event* e : {&k.built, static_cast<const Event*>(&read)}) {
            EXPECT_EQ(e->kind, k.is.kind);
            EXPECT_EQ(e->sensors, k.is.sensors);
            EXPECT_EQ(e->active, k.is.active);
            EXPECT_EQ(e->stage, k.is.stage);
        }
        // The X10 text is whatever was passed in, with no fixed words to know it by, so its kind
        // is compared above but not which text it is.
        if (k.built.which != EventText::x10_received) {
            EXPECT_EQ(read.which, k.built.which);
        }
    }
    // The reset's cause is the controller's to say; its text does not tell.
    EXPECT_EQ(reset_event(ResetCause::quiet_delay).why, ResetCause::quiet_delay);
    // Here none means that the text gives no cause, not that the reset had none.
    EXPECT_EQ(classify("System reset.").why, ResetCause::none);
}

// A text has to match as a whole. One blank or full stop too many or too few makes it another
// text, and so does naming the door twice in one line, though both sentences are valid by
// themselves. The empty text is accepted as input too.
TEST(EventVocabulary, TextsNearlyTheControllersAreOtherTexts) {
    for (const char* text : {"Kitchen Door UNLOCKED.X", "Kitchen Door UNLOCKED. ", " Kitchen Door UNLOCKED.",
                             "Kitchen Door UNLOCKED. Kitchen Door locked.", "System reset. ", "Bell activated",
                             "System in auto test mode.", ""}) {
        SCOPED_TRACE(text);
        Event e = classify(text);
        EXPECT_EQ(e.which, EventText::other);
        EXPECT_EQ(e.kind, EventKind::system);
        // Several of these texts begin with a complete door sentence, yet a partial match must not
        // leave its sensor behind.
        EXPECT_EQ(e.sensors, 0);
        // The text is kept exactly as given, blanks included, so a line that is not recognised can
        // still be shown in full.
        EXPECT_EQ(e.text, text);
    }
}

// The kinds are compared with literal names and in the order of Event_kinds, so renaming or
// reordering them fails here. Stages, reset causes and sensors are checked by turning a name back
// into its value.
TEST(EventVocabulary, NamesForOtherProgramsAreStable) {
    std::vector<std::string> kinds;
    for (EventKind k : Event_kinds) kinds.push_back(kind_name(k));
    EXPECT_EQ(kinds, (std::vector<std::string>{"alarm", "reset", "door", "sensor", "schedule", "temperature", "test",
                                               "system"}));
    // The none values of stages and, below, of reset causes are left out of these round trips.
    for (SirenStage s : {SirenStage::bell, SirenStage::bell_horn1, SirenStage::bell_horns, SirenStage::aux_alarm,
                         SirenStage::bell_cycle})
        EXPECT_EQ(stage_named(stage_name(s)), s);
    for (ResetCause r :
         {ResetCause::start, ResetCause::restart, ResetCause::season, ResetCause::quiet_delay, ResetCause::f9})
        EXPECT_EQ(reset_cause_named(reset_cause_name(r)), r);
    // Sensor_words is indexed by sensor number, so the position of an entry must be the number its
    // name gives back.
    for (int n = 0; n < Sensor_count; ++n) EXPECT_EQ(sensor_named(Sensor_words[n].name), n);
    // An unknown name gives -1, since 0 is a real sensor.
    EXPECT_EQ(sensor_named("front_door"), -1);
    // 0xF8 is bits 3 to 7, the five motion sensors.
    EXPECT_EQ(sensors_of_kind(SensorKind::motion), 0xF8);
    // 0x06 is bits 1 and 2, downstairs and upstairs. The kitchen door, bit 0, belongs to neither
    // of these kinds nor to motion, so a sensor given another number or kind shows up in these
    // masks.
    EXPECT_EQ(sensors_of_kind(SensorKind::opening) | sensors_of_kind(SensorKind::window), 0x06);
}
