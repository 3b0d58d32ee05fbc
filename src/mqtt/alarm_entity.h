#pragma once
// The house's alarm as the hub's entity, in one place: its states in the
// hub's alarm-panel words and its discovery document, beside the entity of
// the simulate-I/O rehearsal's alarm, which has the same states and a cause
// of its own. The house's alarm entity is read-only: an enum sensor whose
// options are exactly the panel's states. A remote clear makes the same
// document the hub's alarm panel with a command topic (house_alarm_message
// is where its component and command keys would go); its states stay.
#include <string>

#include "mqtt/messages.h"
#include "vocabulary/alarm_record.h"

namespace mqtt {

// The hub's alarm-panel word of an alarm value: disarmed, disarming,
// armed_away, pending, triggered. No `arming`: the lock arms the house in
// the cycle it is turned.
const char* panel_state(AlarmValue a);

// The discovery documents of the house's alarm (the state's `alarm`, with
// the cause, the test flag and whether the board is watched as attributes)
// and of the rehearsal's (the state's `rehearsal`).
Message house_alarm_message(const std::string& prefix);
Message rehearsal_alarm_message(const std::string& prefix);

}  // namespace mqtt
