#pragma once
// The house's alarm as the hub's entity, in one place: its states in the
// hub's alarm-panel words and its discovery document, beside the entity of
// the simulate-I/O rehearsal's alarm, which has the same states and a cause
// of its own. The house's alarm entity is read-only: an enum sensor whose
// options are exactly the panel's states. A remote clear makes the same
// entity the hub's alarm panel with a command topic (its component and the
// members alarm_members gives are where that goes); its states stay.
#include <string>

#include "mqtt/messages.h"
#include "vocabulary/alarm_record.h"

namespace mqtt {

// The hub's alarm-panel word of an alarm value: disarmed, disarming,
// armed_away, pending, triggered. No `arming`: the lock arms the house in
// the cycle it is turned.
const char* panel_state(AlarmValue a);

struct AlarmEntity {
    Entity entity;
    const char* icon;
    const char* attributes;  // the attributes' template
};
// The house's alarm (the state's `alarm`, with the cause, the test flag and
// whether the board is watched as attributes) and the rehearsal's (the
// state's `rehearsal`).
AlarmEntity house_alarm(const std::string& prefix);
AlarmEntity rehearsal_alarm(const std::string& prefix);
// What the alarm's document has after its start: the panel's states as the
// options of an enum, and its attributes.
Json alarm_members(const AlarmEntity& a);

}  // namespace mqtt
