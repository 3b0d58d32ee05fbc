#pragma once
// What happened while nobody watched: each alarm from its start to what
// ended it, told from the alarm's record where the directory has one and
// from HOUSE.LOG before it (a directory of an older release has none), and
// what the record itself says went wrong. Both are taken a line at a time.
#include <string>
#include <vector>

#include "report/house_log.h"
#include "vocabulary/alarm_record.h"
#include "vocabulary/events.h"

// A moment of the record: days since 01-01-1970 times 86,400 plus the time
// of day (local time, as the logs keep it).
long event_moment(const HouseEvent& e);
long moment_of(const LogDate& date, int seconds);
LogDate date_of_moment(long moment);
int seconds_of_moment(long moment);

enum class IncidentEnd {
    reset,       // the controller reset itself: `why` says what did it
    disarmed,    // the clearance was done with nothing sounding: the alarm step no longer watched
    new_record,  // the logs were started anew (Alt-0) while it was on
    still_on,    // nothing ended it before the end of the record
};

struct Incident {
    long start = 0;               // the moment it began
    long end = 0;                 // the moment it ended, or the record's last while still on
    std::vector<int> started_by;  // the sensors that started it, in bit order; none when a stage came first
    struct Joined {
        int sensor;
        long at;
    };
    std::vector<Joined> joined;  // the sensors that joined, each at its first trip
    struct Reached {
        SirenStage stage;
        long at;
    };
    std::vector<Reached> stages;     // each siren stage at its first sounding, in order
    long bell_cycles = 0;            // the loops were given up
    int highest_level = 0;           // 0 where HOUSE.LOG alone cannot tell
    bool without_clearance = false;  // an entry without clearance latched
    // Where the door clearance stood when it began: none with the door
    // locked, counting before "OK", ok as it showed "OK".
    Clearance clearance = Clearance::none;
    bool rehearsal = false;  // a test mode was on
    IncidentEnd end_by = IncidentEnd::still_on;
    ResetCause why = ResetCause::none;
    // Told from HOUSE.LOG: the cause of its reset reckoned from the times
    // (a reset sooner than the quiet delay taken for F9).
    bool from_log = false;
};

// The alarms told by the alarm's record, fed its lines in file order.
class RecordIncidents {
public:
    void take(const AlarmRecordLine& line);
    std::vector<Incident>& incidents() { return incidents_; }
    const std::vector<Incident>& incidents() const { return incidents_; }

private:
    std::vector<Incident> incidents_;
    bool open_ = false;
    SensorSet named_ = 0;
};

// The alarms told from HOUSE.LOG alone, its events classified, in file
// order: how the clearance stood is reckoned from the times, a cycle being
// about a second.
class LogIncidents {
public:
    void take(const HouseEvent& e);
    // The record's last moment: an alarm still on lasts until then.
    std::vector<Incident> finish(long last);

private:
    void begin(long t, SensorSet sensors, Clearance clearance);
    void ended(long t, ResetCause why);
    void disarm_by(long t);
    std::vector<Incident> incidents_;
    bool open_ = false, locked_ = false, unlocked_ = false, auto_test_ = false, latched_ = false;
    long unlocked_at_ = -1'000'000, last_activity_ = 0, last_opening_at_ = -1'000'000;
    long previous_at_ = -1;
    EventText previous_ = EventText::other;
    SensorSet named_ = 0, last_opening_ = 0;
};

// What a page says of the HOUSE.LOG lines it covers, taken one at a time
// in file order: how many, the first and the last moment, the days with a
// line (the controller writes one every day at 1:00, so a day without one
// is a day it was not running), and where the clock went back.
struct LogFacts {
    long events = 0;
    long first = 0, last = 0;  // the earliest and the latest moment, with events
    std::vector<long> days;    // the day numbers with a line, in order
    struct StepBack {
        long line;
        LogDate date;
        int seconds;
    };
    // The first few lines dated earlier than the line before them, and how
    // many there are in all.
    static constexpr size_t Kept_steps = 3;
    std::vector<StepBack> steps_back;
    long steps_back_count = 0;
    long previous = 0;  // the moment of the last line taken

    void take(const HouseEvent& e);
    // Runs of days between the first and the last day without a line:
    // first and last day numbers.
    std::vector<std::pair<long, long>> silent_days() const;
};
LogFacts facts_of(const std::vector<HouseEvent>& events);
