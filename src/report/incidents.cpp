#include "report/incidents.h"

#include <algorithm>

#include "vocabulary/alarm_timing.h"

namespace {

const SensorSet Door = sensor_bit(0);
const SensorSet Motion = sensors_of_kind(SensorKind::motion);

bool has_stage(const Incident& i, SirenStage stage) {
    return std::any_of(i.stages.begin(), i.stages.end(), [&](const Incident::Reached& r) { return r.stage == stage; });
}

void add_stage(Incident& i, SirenStage stage, long t) {
    if (stage != SirenStage::none && !has_stage(i, stage)) i.stages.push_back({stage, t});
}

std::vector<int> sensors_in(SensorSet set) {
    std::vector<int> out;
    for (int n = 0; n < Sensor_count; ++n)
        if (set & sensor_bit(n)) out.push_back(n);
    return out;
}

}  // namespace

long moment_of(const LogDate& date, int seconds) { return day_number(date) * 86400L + seconds; }
long event_moment(const HouseEvent& e) { return moment_of(e.date, e.seconds); }
LogDate date_of_moment(long moment) { return date_of_day(moment / 86400); }
int seconds_of_moment(long moment) { return static_cast<int>(moment % 86400); }

void RecordIncidents::take(const AlarmRecordLine& line) {
    const AlarmStatus& s = line.status;
    const LocalTime& l = line.local;
    long t = moment_of({l.month, l.day, l.year}, l.hour * 3600 + l.minute * 60 + l.second);
    if (open_) {
        Incident& i = incidents_.back();
        i.end = t;
        i.rehearsal = i.rehearsal || s.test.any();
        i.highest_level = std::max(i.highest_level, s.level);
        i.without_clearance = i.without_clearance || s.latched;
        for (int n = 0; n < s.sensors.size(); ++n)
            if (!(named_ & sensor_bit(s.sensors[n]))) {
                i.joined.push_back({s.sensors[n], t});
                named_ |= sensor_bit(s.sensors[n]);
            }
        if (line.change == AlarmChange::stage) add_stage(i, line.stage, t);
        if (line.change == AlarmChange::bell_cycle) ++i.bell_cycles;
        if (line.change == AlarmChange::reset) {
            i.end_by = IncidentEnd::reset;
            i.why = line.why;
        } else if (line.change == AlarmChange::new_record) {
            i.end_by = IncidentEnd::new_record;
        } else if (s.alarm == AlarmValue::disarmed) {
            i.end_by = IncidentEnd::disarmed;
        }
        open_ = i.end_by == IncidentEnd::still_on;
        if (open_ || line.change != AlarmChange::new_record) return;
    }
    // An alarm begins with a level raised while the door is watched; a
    // level left standing in a disarmed house, an entry latched through a
    // reset before its level comes back and an output test are none.
    if (s.level == 0 || !alarm_raised(s.alarm)) return;
    Incident i;
    i.start = i.end = t;
    for (int n = 0; n < s.sensors.size(); ++n) i.started_by.push_back(s.sensors[n]);
    i.highest_level = s.level;
    i.without_clearance = s.latched;
    i.clearance = s.clearance();
    i.rehearsal = s.test.any();
    if (line.change == AlarmChange::stage) add_stage(i, line.stage, t);
    named_ = s.sensors.set();
    incidents_.push_back(std::move(i));
    open_ = true;
}

void LogIncidents::begin(long t, SensorSet sensors, Clearance clearance) {
    Incident i;
    i.start = i.end = t;
    i.started_by = sensors_in(sensors);
    // An entry without clearance stays latched through the controller's own
    // reset and sounds again.
    i.without_clearance = latched_;
    i.clearance = clearance;
    i.from_log = true;
    incidents_.push_back(std::move(i));
    named_ = sensors;
    open_ = true;
}

void LogIncidents::ended(long t, ResetCause why) {
    Incident& i = incidents_.back();
    i.end = t;
    i.end_by = IncidentEnd::reset;
    i.why = why;
    // F9 and a restart let an entry without clearance go; the controller's
    // own reset leaves it latched.
    if (why != ResetCause::quiet_delay) latched_ = false;
    open_ = false;
}

void LogIncidents::disarm_by(long t) {
    // An alarm raised during the clearance with nothing sounding is over
    // once the clearance is done: the alarm step no longer watches.
    if (!open_ || !unlocked_) return;
    Incident& i = incidents_.back();
    long done = unlocked_at_ + Door_step_last_watched + 1;
    if (i.clearance != Clearance::counting || !i.stages.empty() || i.without_clearance || t <= done) return;
    i.end = std::max(i.start, done);
    i.end_by = IncidentEnd::disarmed;
    open_ = false;
}

void LogIncidents::take(const HouseEvent& e) {
    const Event ev = classify(e.text);
    const long t = event_moment(e);
    const bool same_moment = t == previous_at_;
    disarm_by(t);
    if (ev.sensors & Door) {
        locked_ = !(ev.active & Door);
        unlocked_ = !locked_;
        if (unlocked_) unlocked_at_ = t;
    }
    SensorSet tripped = static_cast<SensorSet>(ev.active & ~Door);
    if (ev.which == EventText::auto_test_on || ev.which == EventText::auto_test_off) {
        auto_test_ = ev.which == EventText::auto_test_on;
    } else if (tripped) {
        // An opening alarms while the house is armed or the clearance has not
        // shown "OK"; motion is logged only while a level is set.
        bool before_ok = unlocked_ && t - unlocked_at_ <= Door_step_latch;
        Clearance clearance = locked_ || !unlocked_ ? Clearance::none : Clearance::counting;
        bool alarms = locked_ || (unlocked_ ? before_ok : (tripped & Motion) != 0);
        if (open_ && incidents_.back().started_by.empty() && incidents_.back().start == t) {
            // The stage it raised was logged first, in the same cycle.
            incidents_.back().started_by = sensors_in(tripped);
            named_ = tripped;
        } else if (open_) {
            for (int n : sensors_in(static_cast<SensorSet>(tripped & ~named_)))
                incidents_.back().joined.push_back({n, t});
            named_ |= tripped;
        } else if (alarms) {
            begin(t, tripped, clearance);
        } else {
            last_opening_ = tripped;
            last_opening_at_ = t;
        }
        if (open_) last_activity_ = t;
    } else if (ev.kind == EventKind::alarm && ev.stage == SirenStage::bell_cycle) {
        if (open_) ++incidents_.back().bell_cycles;
    } else if (ev.kind == EventKind::alarm) {
        bool latch_sounds = ev.stage == SirenStage::bell_horns && unlocked_ && t - unlocked_at_ <= Door_step_ok;
        if (!open_) {
            // A stage with no alarm begun: the opening just before it started
            // it (the log began with the house armed), or the stage came first
            // in the cycle of the change that raised it.
            if (last_opening_ && t - last_opening_at_ <= static_cast<long>(Normal_alarm_timings.window_timeout))
                begin(last_opening_at_, last_opening_, Clearance::none);
            else begin(t, 0, latch_sounds ? Clearance::counting : Clearance::none);
        }
        Incident& i = incidents_.back();
        // The bell and both horns at once while the clearance counted: the
        // entry latched.
        if (latch_sounds && i.clearance == Clearance::counting && t - i.start <= 1)
            i.without_clearance = latched_ = true;
        add_stage(i, ev.stage, t);
        last_activity_ = t;
    } else if (ev.kind == EventKind::reset && open_) {
        bool toggled = same_moment && (previous_ == EventText::auto_test_on || previous_ == EventText::auto_test_off);
        const AlarmTimings& timings = auto_test_ ? Test_alarm_timings : Normal_alarm_timings;
        if (toggled) ended(t, ResetCause::restart);
        else if (t - last_activity_ >= static_cast<long>(timings.shutoff_delay)) ended(t, ResetCause::quiet_delay);
        else ended(t, ResetCause::f9);
    }
    if (open_) incidents_.back().end = t;
    previous_ = ev.which;
    previous_at_ = t;
}

std::vector<Incident> LogIncidents::finish(long last) {
    disarm_by(last);
    if (open_) incidents_.back().end = std::max(incidents_.back().end, last);
    open_ = false;
    return std::move(incidents_);
}

void LogFacts::take(const HouseEvent& e) {
    long day = day_number(e.date), t = day * 86400L + e.seconds;
    if (events && t < previous) {
        if (steps_back.size() < Kept_steps) steps_back.push_back({e.line, e.date, e.seconds});
        ++steps_back_count;
    }
    first = events ? std::min(first, t) : t;
    last = events ? std::max(last, t) : t;
    previous = t;
    ++events;
    // Lines come in time order but for a clock set back: most go at the end.
    if (days.empty() || day > days.back()) days.push_back(day);
    else if (auto at = std::lower_bound(days.begin(), days.end(), day); *at != day) days.insert(at, day);
}

std::vector<std::pair<long, long>> LogFacts::silent_days() const {
    std::vector<std::pair<long, long>> out;
    for (size_t i = 1; i < days.size(); ++i)
        if (days[i] > days[i - 1] + 1) out.push_back({days[i - 1] + 1, days[i] - 1});
    return out;
}

LogFacts facts_of(const std::vector<HouseEvent>& events) {
    LogFacts facts;
    for (const HouseEvent& e : events) facts.take(e);
    return facts;
}
