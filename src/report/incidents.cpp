#include "report/incidents.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace {

// The quiet time after the last alarm activity before the controller resets
// itself, in normal operation and in auto test.
constexpr long Shutoff_seconds = 300, Test_shutoff_seconds = 10;
// How long after unlocking an opening still falls inside the clearance
// sequence (steps 1 to 4 and the cycle before them).
constexpr long Clearance_seconds = 6;
// The longest an opening's first stage can follow it: the loops' timeout.
constexpr long Stage_after_opening_seconds = 60;

const char* const Stage_texts[] = {"Bell activated.", "Bell + Horn1 activated.", "Bell + Horn1 + Horn2 activated.",
                                   "Aux alarm activated."};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool is_stage(std::string_view text) {
    return std::find(std::begin(Stage_texts), std::end(Stage_texts), text) != std::end(Stage_texts);
}
bool is_opening(std::string_view text) {
    return text == "Downstairs door/window OPEN." || text == "Upstairs window OPEN.";
}
bool is_motion(std::string_view text) { return text.substr(0, 7) == "MOTION "; }

}  // namespace

long event_moment(const HouseEvent& e) { return day_number(e.date) * 86400L + e.seconds; }

std::vector<Incident> find_incidents(const std::vector<HouseEvent>& events) {
    std::vector<Incident> out;
    bool open = false, locked = false, auto_test = false, latched = false;
    long unlocked_at = -1'000'000, last_activity = 0;
    const HouseEvent* previous = nullptr;
    const HouseEvent* last_opening = nullptr;  // outside an alarm, when the log does not say the house was armed
    std::set<std::string_view> sensors;
    auto begin = [&](const HouseEvent& e, std::string_view text) {
        out.push_back({});
        Incident& i = out.back();
        i.start = &e;
        i.started_by = std::string(text);
        i.without_clearance = latched || (!locked && event_moment(e) - unlocked_at <= Clearance_seconds);
        latched = i.without_clearance;
        sensors.clear();
        if (!text.empty()) sensors.insert(text);
        open = true;
    };
    for (const HouseEvent& e : events) {
        std::string_view text = trimmed(e.text);
        long t = event_moment(e);
        if (text == "Kitchen Door locked.") {
            locked = true;
        } else if (text == "Kitchen Door UNLOCKED.") {
            locked = false;
            unlocked_at = t;
        } else if (text == "System in auto test mode.") {
            auto_test = true;
        } else if (text == "System out of auto test mode.") {
            auto_test = false;
        } else if (is_opening(text) || is_motion(text)) {
            // Motion is logged only while an alarm level is set; an opening
            // alarms while the house is armed or its clearance is running.
            bool alarms = is_motion(text) || locked || t - unlocked_at <= Clearance_seconds;
            if (!open && alarms) begin(e, text);
            else if (open && sensors.insert(text).second) out.back().joined.push_back(&e);
            else if (!open) last_opening = &e;
            if (open) last_activity = t;
        } else if (is_stage(text)) {
            // A stage with no alarm begun: the log started with the house
            // armed, so the opening just before it started the alarm.
            if (!open && last_opening && t - event_moment(*last_opening) <= Stage_after_opening_seconds)
                begin(*last_opening, trimmed(last_opening->text));
            else if (!open)
                begin(e, "");
            Incident& i = out.back();
            if (std::none_of(i.stages.begin(), i.stages.end(), [&](const HouseEvent* s) { return trimmed(s->text) == text; }))
                i.stages.push_back(&e);
            last_activity = t;
        } else if (text == "Cycle bell.") {
            if (open) ++out.back().bell_cycles;
        } else if (text == "System reset." && open) {
            Incident& i = out.back();
            std::string_view before = previous ? trimmed(previous->text) : "";
            bool toggled = previous && event_moment(*previous) == t &&
                           (before == "System in auto test mode." || before == "System out of auto test mode.");
            if (toggled) i.end = IncidentEnd::restart;
            else if (t - last_activity >= (auto_test ? Test_shutoff_seconds : Shutoff_seconds)) i.end = IncidentEnd::quiet_delay;
            else i.end = IncidentEnd::f9;
            // F9 and a restart clear an entry without clearance; the
            // controller's own reset leaves it latched.
            if (i.end != IncidentEnd::quiet_delay) latched = false;
            i.end_line = &e;
            i.seconds = t - event_moment(*i.start);
            open = false;
        }
        previous = &e;
    }
    if (open) {
        Incident& i = out.back();
        i.end_line = &events.back();
        i.seconds = event_moment(events.back()) - event_moment(*i.start);
    }
    return out;
}

std::vector<std::pair<long, long>> silent_days(const std::vector<HouseEvent>& events) {
    std::set<long> days;
    for (const HouseEvent& e : events) days.insert(day_number(e.date));
    std::vector<std::pair<long, long>> out;
    long before = days.empty() ? 0 : *days.begin();
    for (long day : days) {
        if (day > before + 1) out.push_back({before + 1, day - 1});
        before = day;
    }
    return out;
}

std::vector<const HouseEvent*> clock_steps_back(const std::vector<HouseEvent>& events) {
    std::vector<const HouseEvent*> out;
    for (size_t i = 1; i < events.size(); ++i)
        if (event_moment(events[i]) < event_moment(events[i - 1])) out.push_back(&events[i]);
    return out;
}
