// Device and file health, its system log lines and the supervisor's line.
#include <cctype>

#include "health/health.h"
#include "health/publisher.h"
#include "state/controller.h"
#include "vocabulary/alarm_record.h"
#include "vocabulary/sensors.h"
#include "vocabulary/timestamp.h"

namespace health {
const char* const Ok = "ok";
const char* const Missing = "missing";
const char* const Gone = "gone";
const char* const Not_answering = "not answering";
const char* const Absent = "absent";
const char* const Not_found = "not found";
const char* const Stuck = "stuck";
const char* const Not_writable = "not writable";
const char* const Full = "full";
const char* const Flooded = "flooded";
}  // namespace health

namespace {

// Named once: every cycle looks the first two up.
const std::string Working_directory = "working directory";
const std::string Speaker_name = "speaker";
const std::string Keyboard_name = "keyboard";

// Whether `device` is already in `state`: then noting it again changes
// nothing. Its entry is kept once it exists, so most cycles neither look
// it up nor build a text.
bool unchanged(Controller& c, const DeviceHealth*& kept, const std::string& device, const char* state) {
    if (!kept) {
        auto it = c.health.devices.find(device);
        if (it == c.health.devices.end()) return false;
        kept = &it->second;
    }
    // Character by character: the states are a few letters, and a call to
    // compare them would cost more than the comparison.
    const std::string& now = kept->state;
    for (size_t i = 0; i < now.size(); ++i)
        if (state[i] == 0 || now[i] != state[i]) return false;
    return state[now.size()] == 0;
}

std::string since_text(const ClockReading& r) {
    return timestamp_text({r.year, r.month, r.day, r.hour, r.minute, r.second});
}

}  // namespace

const char* fault_text(FileFault fault) {
    switch (fault) {
        case FileFault::none:
        case FileFault::failed: return "write failed";
        case FileFault::not_writable: return health::Not_writable;
        case FileFault::full: return health::Full;
        case FileFault::link: return "link refused";
        case FileFault::hard_link: return "hard link refused";
        case FileFault::not_regular: return "not a regular file";
    }
    return "write failed";
}

namespace {

// The snapshots MENU0.LOG, MENU1.LOG, ... are watched as one file.
std::string watched_name(const std::string& name) {
    const std::string prefix = "menu", suffix = ".log";
    // The strict > demands something between prefix and suffix: "menu.log" keeps its own name,
    // "menu12.log" becomes "menu<n>.log", and "menux.log" fails the digit test below.
    if (name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        bool digits = true;
        for (size_t i = prefix.size(); i < name.size() - suffix.size(); ++i)
            digits = digits && std::isdigit(static_cast<unsigned char>(name[i]));
        if (digits) return "menu<n>.log";
    }
    return name;
}

// The working directory with every write's outcome noted.
class WatchedFiles : public FilesOver {
public:
    WatchedFiles(Controller& c, Files& files) : FilesOver(files), c_(c) {}

    bool append(const std::string& name, const std::string& bytes, bool durable) override {
        return noted(name, inner_.append(name, bytes, durable), "line");
    }
    bool replace(const std::string& name, const std::string& bytes) override {
        return noted(name, inner_.replace(name, bytes), "snapshot");
    }

private:
    bool noted(const std::string& name, bool ok, const char* unit) {
        // The alarm's record says itself which of its lines were lost, and
        // the X-10 interface's memory is written again at its next answer;
        // the disk's faults show in house.log's entry.
        if (name == Alarm_record_file || name == X10_memory_file) return ok;
        // A lost write loses a record: logged as an error, and counted.
        std::string watched = watched_name(name);
        note_health(c_, watched, ok ? health::Ok : fault_text(inner_.last_fault()), LogSeverity::error);
        if (!ok) note_lost(c_, watched, 1, unit, "lost");
        return ok;
    }

    // The controller that owns this object through health.watched_files; it must keep its address
    // once watch_files has run.
    Controller& c_;
};

}  // namespace

void system_log(Controller& c, LogSeverity severity, const std::string& text, const LogFields& fields) {
    if (c.io.system_log) c.io.system_log->write(severity, text, fields);
}

void log_alarm_stage(Controller& c, const std::string& text) {
    bool testing = c.test.Simulate_flag == 1 || c.test.Auto_test_flag == 1;
    LogFields fields{Alarm_stage_message_id, nullptr};
    std::string line = text;
    // The alarm's record has the stage's alarm and its cause in trip order.
    if (const SensorOrder& cause = c.log.Record.now.sensors; !cause.empty()) {
        fields.sensor = Sensor_words[cause[0]].name;
        line += std::string(" (started by ") + fields.sensor + ")";
    }
    system_log(c, testing ? LogSeverity::notice : LogSeverity::alert, line, fields);
}

void note_health(Controller& c, const std::string& device, const std::string& state, LogSeverity severity) {
    auto [it, fresh] = c.health.devices.try_emplace(device);
    DeviceHealth& d = it->second;
    if (!fresh && d.state == state) return;
    ClockReading now = c.io.clock ? c.io.clock->now() : ClockReading{};
    bool ok = state == health::Ok;
    if (ok && !fresh) {
        std::string cost;
        if (d.lost > 0)
            cost = ", " + std::to_string(d.lost) + " " + d.lost_unit + (d.lost == 1 ? " " : "s ") + d.lost_verb;
        system_log(c, LogSeverity::notice,
                   device + ": ok again" + cost + " (" + d.state + " since " + since_text(d.since) + ")",
                   {Fault_ended_message_id, nullptr});
        d.lost = 0;
    } else if (!ok) {
        system_log(c, severity, device + ": " + state, {is_fault(state) ? Fault_message_id : nullptr, nullptr});
    }
    d.state = state;
    d.since = now;
    d.worked = d.worked || ok;
    c.health.changed = true;
}

void note_lost(Controller& c, const std::string& device, long n, const char* unit, const char* verb) {
    auto it = c.health.devices.find(device);
    if (it == c.health.devices.end() || it->second.state == health::Ok) return;
    // Told when the fault ends; the count alone is no change of state.
    DeviceHealth& d = it->second;
    d.lost += n;
    d.lost_unit = unit;
    d.lost_verb = verb;
}

void note_device(Controller& c, const std::string& device, bool working) {
    if (working) {
        note_health(c, device, health::Ok);
        return;
    }
    // find() rather than [], which would insert an entry and make note_health take a first report
    // for a later one.
    auto it = c.health.devices.find(device);
    bool worked = it != c.health.devices.end() && it->second.worked;
    note_health(c, device, worked ? health::Gone : health::Missing);
}

void watch_files(Controller& c) {
    // A second call must change nothing: it would wrap the present watch in a new one, and the
    // assignment would then destroy the one being wrapped.
    if (!c.io.files || c.health.watched_files) return;
    c.health.watched_files = std::make_unique<WatchedFiles>(c, *c.io.files);
    c.io.files = c.health.watched_files.get();
}

void health_step(Controller& c) {
    HealthState& h = c.health;
    if (c.io.speaker) {
        bool working = c.io.speaker->working();
        const char* state = working ? health::Ok : h.speaker && h.speaker->worked ? health::Gone : health::Missing;
        if (!unchanged(c, h.speaker, Speaker_name, state)) note_device(c, Speaker_name, working);
    }
    if (c.io.files) {
        const char* state = c.io.files->directory_writable() ? health::Ok : health::Not_writable;
        if (!unchanged(c, h.working_directory, Working_directory, state))
            note_health(c, Working_directory, state, LogSeverity::error);
    }
    // Keys dropped this cycle flood the keyboard; a cycle without ends it.
    if (long dropped = c.keys.dropped - h.keys_dropped; dropped > 0) {
        note_health(c, Keyboard_name, health::Flooded);
        note_lost(c, Keyboard_name, dropped, "key", "dropped");
        h.keys_dropped = c.keys.dropped;
        h.keyboard = &h.devices[Keyboard_name];
    } else if (h.keyboard && h.keyboard->state != health::Ok) {
        note_health(c, Keyboard_name, health::Ok);
    }
    if (c.io.system_log)
        c.io.system_log->set_end_severity(c.alarm.Alarm_level_flag > 0 ? LogSeverity::alert : LogSeverity::notice);
    if (c.health.changed && c.publisher) c.publisher->health_changed(c);
    c.health.changed = false;
    if (c.io.supervisor) c.io.supervisor->status(house_status_line(c));
}

bool is_fault(const std::string& state) { return state != health::Ok && state != health::Not_found; }

int fault_count(const Controller& c) {
    int n = 0;
    for (const auto& [name, d] : c.health.devices) n += is_fault(d.state);
    return n;
}

std::string house_status_line(const Controller& c) {
    int faults = fault_count(c);
    return std::string(c.board.Door_locked_flag == 1 ? "armed" : "disarmed") + ", alarm level " +
           std::to_string(c.alarm.Alarm_level_flag) + ", " + std::to_string(faults) +
           (faults == 1 ? " fault" : " faults");
}
