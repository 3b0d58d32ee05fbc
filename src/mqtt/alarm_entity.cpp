// The house's alarm entity and the rehearsal's: their states and documents.
#include "mqtt/alarm_entity.h"

#include <nlohmann/json.hpp>

#include "mqtt/remote_clear.h"

namespace mqtt {
namespace {

// Indexed by the numeric value of AlarmValue, so the words must stand in the enum's order; the
// assert below compares only the counts and would let two swapped words pass.
const char* const Panel_states[] = {"disarmed", "disarming", "armed_away", "pending", "triggered"};
static_assert(std::size(Panel_states) == std::size(Alarm_values));

}  // namespace

const char* panel_state(AlarmValue a) { return Panel_states[static_cast<int>(a)]; }

AlarmPanel panel_for_code(const std::string& code) {
    // Tested first because the digit search finds nothing in an empty string either, which would
    // make it a keypad.
    if (code.empty()) return AlarmPanel::read_only;
    // "12345678" has no other character, so npos gives keypad; "1234 5678" stops at the blank and
    // gives text.
    return code.find_first_not_of("0123456789") == std::string::npos ? AlarmPanel::keypad : AlarmPanel::text;
}

AlarmEntity house_alarm(const std::string& prefix, AlarmPanel panel) {
    const char* component = panel == AlarmPanel::read_only ? "sensor" : "alarm_control_panel";
    return {{component, "alarm", "Alarm", state_topic(prefix), "{{ value_json.alarm }}"},
            "mdi:shield-home",
            "{{ {'cause': value_json.alarm_cause, 'test': value_json.test, 'watched': value_json.watched} | tojson }}",
            panel,
            panel == AlarmPanel::read_only ? "" : command_topic(prefix)};
}

AlarmEntity rehearsal_alarm(const std::string& prefix) {
    // The panel and command topic keep their defaults, so alarm_members takes its sensor branch
    // for this entity.
    return {{"sensor", "rehearsal_alarm", "Rehearsal alarm", state_topic(prefix), "{{ value_json.rehearsal.alarm }}"},
            "mdi:shield-home-outline",
            "{{ {'cause': value_json.rehearsal.alarm_cause} | tojson }}"};
}

Json alarm_members(const AlarmEntity& a) {
    Json members;
    if (a.panel == AlarmPanel::read_only) {
        Json options = Json::array();
        for (AlarmValue v : Alarm_values) options.push_back(panel_state(v));
        // A braced list of pairs that each begin with a string becomes a JSON object, here and in
        // the other branch.
        members = {{"device_class", "enum"}, {"options", std::move(options)}};
    } else {
        // The hub asks for a code on disarm and sends it on, unchecked:
        // the bridge checks it.
        members = {{"command_topic", a.command_topic},
                   {"command_template", Clear_command_template},
                   {"payload_disarm", Clear_action},
                   {"code", a.panel == AlarmPanel::keypad ? "REMOTE_CODE" : "REMOTE_CODE_TEXT"},
                   {"code_arm_required", false},
                   {"code_disarm_required", true},
                   {"supported_features", Json::array()}};
    }
    // Set after the branches, since each assigns the whole object and would discard members added
    // earlier.
    members["icon"] = a.icon;
    // The attributes are rendered from the same topic as the state, so one message updates both.
    members["json_attributes_topic"] = a.entity.state_topic;
    members["json_attributes_template"] = a.attributes;
    return members;
}

}  // namespace mqtt
