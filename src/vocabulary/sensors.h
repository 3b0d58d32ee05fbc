#pragma once
// The eight sensors of the sensor byte by what they watch and what they are
// called: the names other programs know them by and the texts the event
// log says of them. The board reads them; the alarm, the log, the hub and
// the report name them from here.
#include <cstdint>
#include <string_view>

// What a sensor watches.
enum class SensorKind : uint8_t { lock, opening, window, motion };

struct SensorWords {
    SensorKind kind;
    const char* name;          // its own, for other programs: kitchen_door, ...
    const char* flag_name;     // its flag's, for other programs: door_locked, ...
    const char* title;         // as people call it: "Kitchen door", ...
    const char* quiet_event;   // logged when it goes quiet: "Kitchen Door locked."
    const char* active_event;  // logged when it goes active: "Kitchen Door UNLOCKED."
};

constexpr int Sensor_count = 8;
// Sensors 0..7 in bit order: the kitchen door's lock, the downstairs doors
// and windows, the upstairs windows, the motion upstairs, in the living
// room, the dining room, the kitchen and the back room.
extern const SensorWords Sensor_words[Sensor_count];

// Sensors as a set: bit n for sensor n.
using SensorSet = uint8_t;
constexpr SensorSet sensor_bit(int sensor) { return static_cast<SensorSet>(1u << sensor); }
// The sensors of `kind`.
SensorSet sensors_of_kind(SensorKind kind);
// The sensor of a name (kitchen_door, ...), or -1.
int sensor_named(std::string_view name);

// The sensors in the order they first tripped, each once.
class SensorOrder {
public:
    // False when `sensor` is already there.
    bool add(int sensor);
    bool has(int sensor) const { return (set_ & sensor_bit(sensor)) != 0; }
    void clear() { count_ = 0, set_ = 0; }
    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    int operator[](int i) const { return order_[i]; }
    SensorSet set() const { return set_; }
    bool operator==(const SensorOrder& o) const {
        if (count_ != o.count_) return false;
        for (int i = 0; i < count_; ++i)
            if (order_[i] != o.order_[i]) return false;
        return true;
    }

private:
    int8_t order_[Sensor_count]{};
    int count_ = 0;
    SensorSet set_ = 0;
};
