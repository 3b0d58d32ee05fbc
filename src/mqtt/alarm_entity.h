#pragma once
// The house's alarm as the hub's entity, in one place: its states in the
// hub's alarm-panel words and its discovery document, beside the entity of
// the simulate-I/O rehearsal's alarm, which has the same states and a cause
// of its own. The house's alarm is a read-only enum sensor whose options
// are exactly the panel's states, unless the remote clear is on: then it is
// the hub's alarm panel, whose disarm (with a code the panel asks for) is
// the clear, and which offers no arming (the door arms the house). The hub
// keys its entities by component, so the two are different entities: one
// announced takes the other's document back.
#include <string>

#include "mqtt/messages.h"
#include "vocabulary/alarm_record.h"

namespace mqtt {

// The hub's alarm-panel word of an alarm value: disarmed, disarming,
// armed_away, pending, triggered. No `arming`: the lock arms the house in
// the cycle it is turned.
const char* panel_state(AlarmValue a);

// How the house's alarm is announced: read-only, or as the panel with the
// remote clear, asking for the code on a keypad or as any text.
enum class AlarmPanel { read_only, keypad, text };
// The panel for the remote clear's code: a keypad for one of digits alone;
// read-only without a code.
AlarmPanel panel_for_code(const std::string& code);

struct AlarmEntity {
    Entity entity;
    const char* icon;
    const char* attributes;  // the attributes' template
    AlarmPanel panel = AlarmPanel::read_only;
    std::string command_topic{};  // a panel's
};
// The house's alarm (the state's `alarm`, with the cause, the test flag and
// whether the board is watched as attributes) and the rehearsal's (the
// state's `rehearsal`, read-only always).
AlarmEntity house_alarm(const std::string& prefix, AlarmPanel panel = AlarmPanel::read_only);
AlarmEntity rehearsal_alarm(const std::string& prefix);
// What the alarm's document has after its start: a sensor's the panel's
// states as the options of an enum, a panel's its command (the template
// the hub renders the disarm's action and code with, the code asked for but
// never given, no arming); then its attributes.
Json alarm_members(const AlarmEntity& a);

}  // namespace mqtt
