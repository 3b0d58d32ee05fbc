/*
 * Holds the fixed table of sensors and answers lookups on it by kind and by name. A row's index is
 * the sensor number and also its bit in a SensorSet, so moving a row changes which bit its names
 * and texts belong to. SensorOrder keeps the order of tripping beside such a set and updates both
 * together.
 */
#include "vocabulary/sensors.h"

const SensorWords Sensor_words[Sensor_count] = {
    {SensorKind::lock, "kitchen_door", "door_locked", "Kitchen door", "Kitchen Door locked.", "Kitchen Door UNLOCKED."},
    {SensorKind::opening, "downstairs_doors_windows", "downstairs_shut", "Downstairs doors and windows",
     "Downstairs doors/windows closed.", "Downstairs door/window OPEN."},
    {SensorKind::window, "upstairs_windows", "upstairs_shut", "Upstairs windows", "Upstairs windows closed.",
     "Upstairs window OPEN."},
    {SensorKind::motion, "upstairs_motion", "upstairs_clear", "Motion upstairs", "Clear upstairs.", "MOTION upstairs."},
    {SensorKind::motion, "living_room_motion", "living_clear", "Motion in the living room", "Clear in living room.",
     "MOTION in living room."},
    {SensorKind::motion, "dining_room_motion", "dining_clear", "Motion in the dining room", "Clear in dining room.",
     "MOTION in dining room."},
    {SensorKind::motion, "kitchen_motion", "kitchen_clear", "Motion in the kitchen", "Clear in kitchen.",
     "MOTION in kitchen."},
    {SensorKind::motion, "back_room_motion", "backroom_clear", "Motion in the back room", "Clear in back room.",
     "MOTION in back room."},
};

SensorSet sensors_of_kind(SensorKind kind) {
    SensorSet set = 0;
    // Motion matches rows 3 to 7 and so gives 0xF8; a kind without a row gives 0.
    for (int n = 0; n < Sensor_count; ++n)
        if (Sensor_words[n].kind == kind) set |= sensor_bit(n);
    return set;
}

int sensor_named(std::string_view name) {
    for (int n = 0; n < Sensor_count; ++n)
        if (name == Sensor_words[n].name) return n;
    return -1;
}

bool SensorOrder::add(int sensor) {
    // Refusing repeats keeps count_ within Sensor_count, provided sensor is 0 to 7.
    if (has(sensor)) return false;
    order_[count_++] = static_cast<int8_t>(sensor);
    set_ |= sensor_bit(sensor);
    return true;
}
