// The house's alarm entity and the rehearsal's: their states and documents.
#include "mqtt/alarm_entity.h"

#include <nlohmann/json.hpp>

namespace mqtt {
namespace {

const char* const Panel_states[] = {"disarmed", "disarming", "armed_away", "pending", "triggered"};
static_assert(std::size(Panel_states) == std::size(Alarm_values));

}  // namespace

const char* panel_state(AlarmValue a) { return Panel_states[static_cast<int>(a)]; }

AlarmEntity house_alarm(const std::string& prefix) {
    return {{"sensor", "alarm", "Alarm", state_topic(prefix), "{{ value_json.alarm }}"},
            "mdi:shield-home",
            "{{ {'cause': value_json.alarm_cause, 'test': value_json.test, 'watched': value_json.watched} | tojson }}"};
}

AlarmEntity rehearsal_alarm(const std::string& prefix) {
    return {{"sensor", "rehearsal_alarm", "Rehearsal alarm", state_topic(prefix), "{{ value_json.rehearsal.alarm }}"},
            "mdi:shield-home-outline",
            "{{ {'cause': value_json.rehearsal.alarm_cause} | tojson }}"};
}

Json alarm_members(const AlarmEntity& a) {
    Json options = Json::array();
    for (AlarmValue v : Alarm_values) options.push_back(panel_state(v));
    return {{"device_class", "enum"},
            {"options", std::move(options)},
            {"icon", a.icon},
            {"json_attributes_topic", a.entity.state_topic},
            {"json_attributes_template", a.attributes}};
}

}  // namespace mqtt
