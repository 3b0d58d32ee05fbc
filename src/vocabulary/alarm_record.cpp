/*
 * Turns an alarm state into one line of text and back again, and picks the single change that best
 * tells two states apart. Writing joins key=value words, many from name tables indexed by enum
 * value; reading searches the same tables, so the two directions agree only while table and enum
 * keep the same order. Words spelled out in the code, such as "given_up" or "simulate", stand once
 * in the writer and once in the reader and must be altered together. Nothing is kept between
 * calls.
 */
#include "vocabulary/alarm_record.h"

#include <charconv>
#include <utility>

namespace {

// Indexed by enum value, like the two tables below: a name must sit at the place of its
// enumerator, and a new enumerator needs its name at that same place.
const char* const Value_names[] = {"disarmed", "disarming", "armed", "pending", "triggered"};
const char* const Clearance_names[] = {"none", "counting", "ok", "done"};
const char* const Change_names[] = {
    "reset", "new_record", "locked",  "unlocked",       "clearance_ok",  "clearance_done", "clearance",  "alarm",
    "level", "joined",     "latched", "loops_given_up", "loops_trusted", "stage",          "bell_cycle", "test"};

// The index of the match becomes the enum value. `out` stays untouched when no name matches.
template <class E, size_t N> bool named(std::string_view name, const char* const (&names)[N], E& out) {
    for (size_t n = 0; n < N; ++n)
        if (name == names[n]) {
            out = static_cast<E>(n);
            return true;
        }
    return false;
}

// Takes a whole decimal number of zero or more. from_chars reports an error on empty or
// overflowing text, and the end check refuses a rest such as the "x" in "12x".
bool number(std::string_view text, long& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

const char* yes_no(bool b) { return b ? "yes" : "no"; }

std::string sensors_text(const SensorOrder& order) {
    if (order.empty()) return "-";
    std::string out;
    for (int i = 0; i < order.size(); ++i) out += std::string(i ? "," : "") + Sensor_words[order[i]].name;
    return out;
}

// Walks Siren_stages, so the names come out in stage order: with bits 0 and 2 set the result is
// "bell,bell_horns".
std::string stages_text(SirenStageSet stages) {
    std::string out;
    for (SirenStage s : Siren_stages)
        if (stages & stage_bit(s)) out += std::string(out.empty() ? "" : ",") + stage_name(s);
    return out.empty() ? "-" : out;
}

std::string test_text(const TestModes& t) {
    if (!t.any()) return "-";
    if (t.simulate && t.auto_test) return "simulate,auto_test";
    return t.simulate ? "simulate" : "auto_test";
}

// The comma-separated words of a value, "-" for none.
template <class Take> bool each_word(std::string_view value, Take take) {
    if (value == "-") return true;
    while (!value.empty()) {
        size_t comma = value.find(',');
        if (!take(value.substr(0, comma))) return false;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
        // A comma with nothing after it, as in "bell,", is refused here; the loop would otherwise
        // end as if the list were complete.
        if (value.empty()) return false;
    }
    return true;
}

}  // namespace

const char* alarm_value_name(AlarmValue a) { return Value_names[static_cast<int>(a)]; }

const char* clearance_name(Clearance c) { return Clearance_names[static_cast<int>(c)]; }

const char* change_name(AlarmChange change) { return Change_names[static_cast<int>(change)]; }

bool change_between(const AlarmStatus& b, const AlarmStatus& n, AlarmChange& change) {
    if (b.same_as(n)) return false;  // most cycles
    bool grew = false;
    // Only a sensor new in `n` counts; one that dropped out does not.
    for (int i = 0; i < n.sensors.size(); ++i) grew = grew || !b.sensors.has(n.sensors[i]);
    // The first test that holds wins, so their order is the ranking. Unlocking also moves the
    // clearance from none to counting, which is why the lock is tested before the clearance. If
    // only the door step moves from 2 to 3, the clearance stays at counting and the last branch
    // returns false with `change` untouched.
    if (b.latched != n.latched) change = AlarmChange::latched;
    else if (b.level == 0 && n.level > 0) change = AlarmChange::alarm;
    else if (grew) change = AlarmChange::joined;
    else if (b.level != n.level) change = AlarmChange::level;
    else if (b.loops_given_up != n.loops_given_up)
        change = n.loops_given_up ? AlarmChange::loops_given_up : AlarmChange::loops_trusted;
    else if (b.locked != n.locked) change = n.locked ? AlarmChange::locked : AlarmChange::unlocked;
    else if (b.clearance() != n.clearance())
        change = n.clearance() == Clearance::ok     ? AlarmChange::clearance_ok
                 : n.clearance() == Clearance::done ? AlarmChange::clearance_done
                                                    : AlarmChange::clearance;
    else if (b.test != n.test) change = AlarmChange::test;
    else if (b.stages != n.stages) change = AlarmChange::stage;
    else return false;
    return true;
}

std::string record_line(const AlarmRecordLine& l) {
    const AlarmStatus& s = l.status;
    // The alarm value is written as stored, not worked out again from the other fields. `time`
    // must hold no blank, because the reader ends it at the first one.
    std::string out = l.time + " " + change_name(l.change) + " alarm=" + alarm_value_name(s.alarm) +
                      " level=" + std::to_string(s.level) + " sensors=" + sensors_text(s.sensors) +
                      " stage=" + stage_name(l.stage) + " stages=" + stages_text(s.stages) +
                      " door=" + (s.locked ? "locked" : "unlocked") + " door_step=" + std::to_string(s.door_step) +
                      " clearance=" + clearance_name(s.clearance()) + " latched=" + yes_no(s.latched) +
                      " loops=" + (s.loops_given_up ? "given_up" : "trusted") + " test=" + test_text(s.test) +
                      " why=" + reset_cause_name(l.why);
    if (l.lost > 0) out += " lost=" + std::to_string(l.lost);
    return out + "\r\n";
}

// The moment and the change are taken by position, the rest by key. After false, `l` may be partly
// filled. A CR LF left on the text would stick to the last word and become part of its value.
bool parse_record_line(std::string_view text, AlarmRecordLine& l, std::string& what) {
    // Start from defaults: the sensors, stages and test modes below are added to what is already
    // there.
    l = AlarmRecordLine{};
    auto word = [&]() {
        size_t end = text.find(' ');
        std::string_view w = text.substr(0, end);
        // Drops the word and one blank. Two blanks in a row therefore give an empty word, which
        // the key=value check refuses.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        return w;
    };
    std::string_view time = word();
    int offset = 0;
    if (!parse_timestamp(time, l.local, offset)) {
        what = "no moment with its UTC offset at the start";
        return false;
    }
    l.time = std::string(time);
    std::string_view change = word();
    if (!named(change, Change_names, l.change)) {
        what = "unknown change: " + std::string(change.substr(0, 80));
        return false;
    }
    // The words every line has, each once.
    enum Word { alarm, level, sensors, stage, stages, door, door_step, clearance, latched, loops, test, why, count };
    // In the order of Word, since named() turns the index found here into the enumerator.
    static const char* const Words[] = {"alarm",     "level",     "sensors", "stage", "stages", "door",
                                        "door_step", "clearance", "latched", "loops", "test",   "why"};
    bool seen[count] = {};
    AlarmStatus& s = l.status;
    while (!text.empty()) {
        std::string_view w = word();
        size_t eq = w.find('=');
        if (eq == std::string_view::npos || eq == 0) {
            what = "not a key=value word: " + std::string(w.substr(0, 80));
            return false;
        }
        std::string_view key = w.substr(0, eq), value = w.substr(eq + 1);
        long n = 0;
        Word k;
        bool ok = true;
        // Optional, so it is kept out of Words and the check for missing words at the end does not
        // ask for it.
        if (key == "lost") {
            ok = number(value, l.lost);
        } else if (!named(key, Words, k)) {
            continue;  // a word of a later release
        } else {
            seen[k] = true;
            switch (k) {
                case alarm: ok = named(value, Value_names, s.alarm); break;
                // The comma operator stores `n` even when the check fails; the line is then
                // refused after the switch.
                case level: ok = number(value, n) && n <= 3, s.level = static_cast<int>(n); break;
                case sensors:
                    ok = each_word(value, [&](std::string_view name) {
                        int sensor = sensor_named(name);
                        return sensor >= 0 && s.sensors.add(sensor);
                    });
                    break;
                // stage_named gives none for "-" and for an unknown name alike, so "-" is let
                // through by its text. `why` below works the same way.
                case stage: l.stage = stage_named(value), ok = value == "-" || l.stage != SirenStage::none; break;
                case stages:
                    ok = each_word(value, [&](std::string_view name) {
                        // An unknown name and bell_cycle both have no bit, so either one refuses
                        // the line.
                        SirenStageSet bit = stage_bit(stage_named(name));
                        s.stages |= bit;
                        return bit != 0;
                    });
                    break;
                case door: s.locked = value == "locked", ok = s.locked || value == "unlocked"; break;
                case door_step: ok = number(value, n) && n <= 32767, s.door_step = static_cast<int>(n); break;
                // Checked only for being a known word: AlarmStatus works the clearance out from
                // the lock and the door step, so there is no field to fill.
                case clearance: {
                    Clearance c;
                    ok = named(value, Clearance_names, c);
                    break;
                }
                case latched: s.latched = value == "yes", ok = s.latched || value == "no"; break;
                case loops: s.loops_given_up = value == "given_up", ok = s.loops_given_up || value == "trusted"; break;
                case test:
                    ok = each_word(value, [&](std::string_view mode) {
                        // exchange returns the old flag, so a mode named twice in the list is
                        // refused.
                        if (mode == "simulate") return !std::exchange(s.test.simulate, true);
                        if (mode == "auto_test") return !std::exchange(s.test.auto_test, true);
                        return false;
                    });
                    break;
                case why: l.why = reset_cause_named(value), ok = value == "-" || l.why != ResetCause::none; break;
                case count: break;
            }
        }
        if (!ok) {
            what = "bad value: " + std::string(w.substr(0, 80));
            return false;
        }
    }
    for (int k = 0; k < count; ++k)
        if (!seen[k]) {
            what = std::string("no ") + Words[k] + "=";
            return false;
        }
    return true;
}
