// The MQTT bridge's discovery record (mqtt-discovery.txt): any bytes. What
// is taken back is only ever a discovery topic of the bridge's own prefix
// that the record names and this run does not announce; the record written
// again holds discovery topics only, one a line, and the settled record is
// part of the one on the way.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "mqtt/discovery.h"
#include "mqtt/messages.h"
#include "vocabulary/events.h"

namespace {

std::set<std::string> lines_of(const std::string& text) {
    std::set<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) std::abort();  // every line ends
        lines.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string record(reinterpret_cast<const char*>(data), size);
    const std::string prefix = "housectl";
    const std::string own = "homeassistant/sensor/" + mqtt::discovery_node(prefix) + "/";
    const std::string own_binary = "homeassistant/binary_sensor/" + mqtt::discovery_node(prefix) + "/";
    std::vector<mqtt::Message> wanted = mqtt::discovery_messages(prefix, mqtt::Places(size & 0xFF));
    std::set<std::string> wanted_topics;
    for (const mqtt::Message& m : wanted) wanted_topics.insert(m.topic);

    mqtt::DiscoveryPlan plan = mqtt::plan_discovery(prefix, wanted, &record);
    if (plan.messages.size() < wanted.size()) std::abort();
    for (size_t i = wanted.size(); i < plan.messages.size(); ++i) {
        const mqtt::Message& m = plan.messages[i];
        if (!m.payload.empty() || !m.retain || wanted_topics.count(m.topic)) std::abort();
        if (m.topic.rfind(own, 0) != 0 && m.topic.rfind(own_binary, 0) != 0) std::abort();
        if (record.find(m.topic) == std::string::npos) std::abort();
        for (unsigned char ch : m.topic)
            if (ch < 0x20 || ch == 0x7F || ch == '+' || ch == '#') std::abort();
    }
    std::set<std::string> on_the_way = lines_of(plan.record);
    for (const std::string& line : lines_of(plan.settled_record))
        if (!on_the_way.count(line)) std::abort();
    for (const std::string& line : on_the_way)
        if (line.rfind("homeassistant/", 0) != 0 || line.size() < 8 || line.substr(line.size() - 7) != "/config")
            std::abort();

    // A logged line of any text is an event of a kind; only a sensor line
    // names sensors, and those that went active are among them.
    Event event = classify(record);
    if (!kind_name(event.kind)) std::abort();
    bool sensor_line = event.kind == EventKind::door || event.kind == EventKind::sensor;
    if ((event.sensors != 0) != sensor_line || (event.active & ~event.sensors) || event.text != record) std::abort();
    return 0;
}
