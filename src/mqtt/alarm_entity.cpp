// The house's alarm entity and the rehearsal's: their states and documents.
#include "mqtt/alarm_entity.h"

#include <nlohmann/json.hpp>

namespace mqtt {
namespace {

const char* const Panel_states[] = {"disarmed", "disarming", "armed_away", "pending", "triggered"};
static_assert(std::size(Panel_states) == std::size(Alarm_values));

Json panel_options() {
    Json options = Json::array();
    for (AlarmValue a : Alarm_values) options.push_back(panel_state(a));
    return options;
}

// An enum sensor of the panel's states.
Message alarm_message(const std::string& prefix, const Entity& e, const char* icon, const std::string& attributes) {
    Json doc = entity_start(prefix, e);
    doc["device_class"] = "enum";
    doc["options"] = panel_options();
    doc["icon"] = icon;
    doc["json_attributes_topic"] = e.state_topic;
    doc["json_attributes_template"] = attributes;
    return entity_message(prefix, e, std::move(doc));
}

}  // namespace

const char* panel_state(AlarmValue a) { return Panel_states[static_cast<int>(a)]; }

Message house_alarm_message(const std::string& prefix) {
    return alarm_message(prefix, {"sensor", "alarm", "Alarm", state_topic(prefix), "{{ value_json.alarm }}"},
                         "mdi:shield-home", "{{ {'cause': value_json.alarm_cause, 'test': value_json.test, "
                         "'watched': value_json.watched} | tojson }}");
}

Message rehearsal_alarm_message(const std::string& prefix) {
    return alarm_message(prefix,
                         {"sensor", "rehearsal_alarm", "Rehearsal alarm", state_topic(prefix),
                          "{{ value_json.rehearsal.alarm }}"},
                         "mdi:shield-home-outline", "{{ {'cause': value_json.rehearsal.alarm_cause} | tojson }}");
}

}  // namespace mqtt
