// The discovery record: what is announced now, what an earlier run left
// behind and is taken back, and the record file's lines.
#include "mqtt/discovery.h"

#include <algorithm>

#include "mqtt/messages.h"

namespace mqtt {
namespace {

// Accepts a topic level of 1 to 200 ASCII letters, digits or underscores. Lines of an old record
// pass this test through discovery_topic before plan_discovery sorts them, so a wildcard, a blank
// or an empty level cannot end up in a topic that is cleared on the broker.
bool plain_level(const std::string& level) {
    if (level.empty() || level.size() > 200) return false;
    for (char ch : level)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'))
            return false;
    return true;
}

// homeassistant/<component>/<node>/<object>/config of a component the bridge
// announces (sensor, binary_sensor, event, alarm_control_panel), the only
// lines the record may hold: a file that is something else names nothing
// to take back. `node` is set for such a line.
bool discovery_topic(const std::string& line, std::string& node) {
    std::vector<std::string> levels;
    size_t start = 0;
    for (size_t slash; (slash = line.find('/', start)) != std::string::npos; start = slash + 1)
        levels.push_back(line.substr(start, slash - start));
    levels.push_back(line.substr(start));
    bool ok = levels.size() == 5 && levels[0] == "homeassistant" &&
              (levels[1] == "sensor" || levels[1] == "binary_sensor" || levels[1] == "event" ||
               levels[1] == "alarm_control_panel") &&
              plain_level(levels[2]) && plain_level(levels[3]) && levels[4] == "config";
    if (ok) node = levels[2];
    return ok;
}

void add_once(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Each line gets its own newline, the last one too, so the two lists join without a separator.
std::string lines_of(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::string text;
    for (const auto* list : {&a, &b})
        for (const std::string& line : *list) text += line + "\n";
    return text;
}

}  // namespace

DiscoveryPlan plan_discovery(const std::string& prefix, const std::vector<Message>& wanted,
                             const std::string* old_record) {
    const std::string node = discovery_node(prefix);
    std::vector<std::string> others, left, announced;
    if (old_record) {
        size_t start = 0;
        while (start < old_record->size()) {
            size_t end = old_record->find('\n', start);
            if (end == std::string::npos) end = old_record->size();
            std::string line = old_record->substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string of;
            if (!discovery_topic(line, of)) continue;
            add_once(of == node ? left : others, line);
        }
    } else {
        left = discovery_topics(prefix, Places().set());
    }

    DiscoveryPlan plan;
    plan.messages = wanted;
    for (const Message& m : wanted) add_once(announced, m.topic);
    std::vector<std::string> retained = announced;
    for (const std::string& topic : left) {
        if (std::find(announced.begin(), announced.end(), topic) != announced.end()) continue;
        plan.messages.push_back({topic, "", true});
        retained.push_back(topic);
    }
    plan.record = lines_of(others, retained);
    plan.settled_record = lines_of(others, announced);
    return plan;
}

}  // namespace mqtt
