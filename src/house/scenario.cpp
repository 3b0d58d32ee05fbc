/*
 * Turns a scenario script into timed steps and plays them on a simulated house. ScriptReader takes
 * the start line itself and hands later lines to Checker, which reports problems by line number
 * and appends steps stamped with the simulated seconds passed so far; since only run and until
 * move that count, steps stand in time order. apply carries one step out on the House. A script
 * can be parsed whole and its steps booked together, or checked first with its steps dropped and
 * then read again while it runs, so that a long one is not held in memory.
 */
#include "house/scenario.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "house/house.h"
#include "mqtt/config.h"

namespace sim {
namespace {

using Kind = ScenarioStep::Kind;

// The temperatures a scenario may give the LM335 sensors.
constexpr long Lowest_degrees = -100, Highest_degrees = 200;

// A rehearsal longer than this is a mistake in the script, not a plan.
constexpr double Longest_scenario = 100 * 365.25 * 86400;

// The range stops before `to`. An empty range, or one past the end of the string, is false.
bool all_digits(const std::string& s, size_t from, size_t to) {
    if (from >= to || to > s.size()) return false;
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Call it once all_digits has accepted the same range, as std::stoi throws on text without digits.
// The callers pass two or four digits, so the result fits an int.
int number_at(const std::string& s, size_t from, size_t to) { return std::stoi(s.substr(from, to - from)); }

// Decimal, or hexadecimal with 0x; no sign.
bool parse_int(const std::string& s, long& value) {
    // The prefix needs a digit after it: "0x" alone is read as decimal and refused at the x.
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const std::string digits = hex ? s.substr(2) : s;
    // Nine decimal digits end at 999999999, which fits a 32-bit long, so decimal input cannot make
    // std::stol throw.
    if (digits.empty() || digits.size() > 9) return false;
    for (char ch : digits)
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(ch)) : std::isdigit(static_cast<unsigned char>(ch))))
            return false;
    value = std::stol(digits, nullptr, hex ? 16 : 10);
    return true;
}

// Seconds: digits with an optional fraction ("10", "0.5", ".25").
bool parse_seconds(const std::string& s, double& value) {
    // "5." and ".25" pass, "." alone does not, and a second point lands in the fraction and is
    // refused there. Checking the digits first keeps out forms strtod would take, such as "1e3",
    // "inf" or "-1".
    size_t point = s.find('.');
    std::string whole = s.substr(0, point), fraction = point == std::string::npos ? "" : s.substr(point + 1);
    if (whole.empty() && fraction.empty()) return false;
    if ((!whole.empty() && !all_digits(whole, 0, whole.size())) ||
        (!fraction.empty() && !all_digits(fraction, 0, fraction.size())))
        return false;
    value = std::strtod(s.c_str(), nullptr);
    // A very long run of digits can overflow to infinity, which would spoil the sums of time.
    return std::isfinite(value);
}

// HH:MM:SS on the 24-hour clock, as seconds after midnight.
bool parse_time(const std::string& s, double& seconds) {
    if (s.size() != 8 || s[2] != ':' || s[5] != ':' || !all_digits(s, 0, 2) || !all_digits(s, 3, 5) ||
        !all_digits(s, 6, 8))
        return false;
    int h = number_at(s, 0, 2), m = number_at(s, 3, 5), sec = number_at(s, 6, 8);
    if (h > 23 || m > 59 || sec > 59) return false;
    seconds = h * 3600.0 + m * 60.0 + sec;
    return true;
}

// MM-DD-YYYY within the years the PC clock keeps (1980 to 2099).
bool parse_date(const std::string& s, int& year, int& month, int& day) {
    if (s.size() != 10 || s[2] != '-' || s[5] != '-' || !all_digits(s, 0, 2) || !all_digits(s, 3, 5) ||
        !all_digits(s, 6, 10))
        return false;
    // The parts are stored before they are checked, so after a false return they may be out of
    // range.
    month = number_at(s, 0, 2);
    day = number_at(s, 3, 5);
    year = number_at(s, 6, 10);
    // The month must be known to be 1 to 12 before it indexes days.
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= days[month - 1] + (month == 2 && leap);
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) {
        // A # inside a word does not start a comment: "a#b" stays one word.
        if (w[0] == '#') break;  // a comment runs to the end of the line
        words.push_back(w);
    }
    return words;
}

// Checks one line after `start`; time passes through `now` and `passed`.
class Checker {
public:
    Checker(Scenario& s, std::vector<ScenarioProblem>& problems) : s_(s), problems_(problems) {}

    // Expects at least one word. A line that fails records a problem and adds no step, and the
    // reader goes on to the next, so one pass can report several mistakes.
    void line(int number, const std::vector<std::string>& w) {
        number_ = number;
        const std::string& cmd = w[0];
        size_t n = w.size() - 1;
        if (cmd == "start") return fail("start may be given only once, as the first command");
        if (cmd == "seed") return seed(w);
        if (cmd == "power") return power(w);
        // House::press would drop keys typed without power. Other commands, such as sensors or
        // disk, may still change the house meanwhile.
        if (power_off_ && (cmd == "key" || cmd == "screen" || cmd == "clock"))
            return fail(cmd + ": the power is off (give 'power on' first)");
        if (cmd == "sensors") {
            long v;
            if (!count(n, 1, "sensors N")) return;
            if (!parse_int(w[1], v) || v > 255)
                return fail("sensors: '" + w[1] + "' is not a byte (0..255 or 0x00..0xFF)");
            return add(Kind::Sensors, static_cast<int>(v));
        }
        if (cmd == "key") {
            if (n == 0) return fail("key: name at least one key");
            // The step is added once the last name has been checked, so one bad name leaves out
            // the whole line and House::press, which throws on an unknown name, does not meet it.
            ScenarioStep step = make(Kind::Keys);
            for (size_t i = 1; i < w.size(); ++i) {
                KeyPress key;
                if (!parse_key(w[i], key)) return fail("key: unknown key name '" + w[i] + "'");
                step.keys.push_back(w[i]);
            }
            s_.steps.push_back(step);
            return;
        }
        if (cmd == "run") {
            double v;
            if (!count(n, 1, "run SECONDS")) return;
            if (!parse_seconds(w[1], v)) return fail("run: '" + w[1] + "' is not a number of seconds (0 or more)");
            return pass(v);
        }
        if (cmd == "until") {
            double t;
            if (!count(n, 1, "until HH:MM:SS")) return;
            if (!parse_time(w[1], t)) return fail("until: '" + w[1] + "' is not a time HH:MM:SS");
            // The house's time of day follows from the start, the time run and the net clock
            // changes. With a start at 23:00:00 and run 7200, now is 90000, an hour past midnight;
            // until 00:30:00 gives 1800 - 3600 = -1800, and a day added makes 84600 seconds.
            // Naming the present time waits a full day.
            double now = s_.start_seconds + s_.length + clock_set_;
            // floor also handles a negative now, after the clock was set back past the first
            // midnight: -3600 becomes 82800.
            double delta = t - (now - 86400.0 * std::floor(now / 86400.0));
            while (delta <= 0) delta += 86400.0;
            return pass(delta);
        }
        if (cmd == "screen") {
            if (!count(n, 0, "screen")) return;
            return add(Kind::Screen);
        }
        if (cmd == "x10") return x10(w);
        if (cmd == "disk") return disk(w);
        if (cmd == "adcard") return ad_card(w);
        if (cmd == "lm335")
            return four(w, Kind::LM335, "lm335 OUTSIDE SECOND FIRST BASEMENT", Lowest_degrees, Highest_degrees,
                        "degrees F (whole, -100..200)");
        if (cmd == "gameport")
            return four(w, Kind::GamePort, "gameport C1 C2 C3 C4", 0, Game_port_count_limit, "count (0..32767)");
        if (cmd == "clock") return clock(w);
        if (cmd == "broker") return broker(w);
        if ((cmd == "com1" || cmd == "com2") && n == 1 && (w[1] == "gone" || w[1] == "back"))
            return add(Kind::SerialGone, cmd == "com1" ? 1 : 2, w[1] == "gone");
        if (cmd == "printer" && n == 1 && (w[1] == "jammed" || w[1] == "ok"))
            return add(Kind::Printer, w[1] == "jammed");
        if (cmd == "com1") return fail("com1: expected 'com1 gone' or 'com1 back'");
        if (cmd == "com2" || cmd == "printer") {
            if (n != 1 || w[1] != "absent")
                return fail(cmd == "com2" ? "com2: expected 'com2 absent', 'com2 gone' or 'com2 back'"
                                          : "printer: expected 'printer absent', 'printer jammed' or 'printer ok'");
            if (cmd == "printer") return add(Kind::PrinterAbsent);
            if (time_passed_)
                return fail("com2 absent must come before the first run or until: the port is opened at start-up");
            return add(Kind::Com2Absent);
        }
        fail("unknown command '" + cmd + "'");
    }

private:
    void x10(const std::vector<std::string>& w) {
        std::string sub = w.size() > 1 ? w[1] : "";
        // With x10 alone the subtraction wraps round, but sub is then empty and no branch reads n.
        size_t n = w.size() - 2;
        if (sub == "absent") {
            if (!count(n, 0, "x10 absent")) return;
            interface_ = false;
            return add(Kind::X10Absent);
        }
        if (sub == "at") {
            long v;
            if (!count(n, 1, "x10 at ADDRESS")) return;
            if (!parse_int(w[2], v) || (v != 0x278 && v != 0x378 && v != 0x3BC))
                return fail("x10 at: '" + w[2] + "' is not a printer-port address (0x278, 0x378 or 0x3BC)");
            interface_ = true;
            return add(Kind::X10At, static_cast<int>(v));
        }
        if (sub == "receive" || sub == "silent") {
            if (sub == "silent" && !count(n, 0, "x10 silent")) return;
            if (sub == "receive" && !count(n, 2, "x10 receive HOUSE_VALUE KEY_VALUE")) return;
            if (!interface_) return fail("x10 " + sub + ": there is no X-10 interface (give x10 at ADDRESS first)");
            if (sub == "silent") return add(Kind::X10Silent);
            long house, key;
            if (!parse_int(w[2], house) || house > 15)
                return fail("x10 receive: house value '" + w[2] + "' is not 0..15");
            if (!parse_int(w[3], key) || key > 31) return fail("x10 receive: key value '" + w[3] + "' is not 0..31");
            return add(Kind::X10Receive, static_cast<int>(house), static_cast<int>(key));
        }
        fail("x10: expected 'x10 absent', 'x10 at ADDRESS', 'x10 receive HOUSE_VALUE KEY_VALUE' or 'x10 silent'");
    }

    void ad_card(const std::vector<std::string>& w) {
        std::string sub = w.size() > 1 ? w[1] : "";
        size_t n = w.size() - 2;
        if (sub == "absent" || sub == "stuck") {
            if (!count(n, 0, "adcard " + sub)) return;
            return add(sub == "absent" ? Kind::ADCardAbsent : Kind::ADCardStuck);
        }
        if (sub == "input") {
            long v;
            if (!count(n, 1, "adcard input N")) return;
            if (!parse_int(w[2], v) || v > 7) return fail("adcard input: '" + w[2] + "' is not an input 0..7");
            return add(Kind::ADCardInput, static_cast<int>(v));
        }
        fail("adcard: expected 'adcard absent', 'adcard stuck' or 'adcard input N'");
    }

    // Four whole numbers from `low` to `high`, a minus sign allowed.
    void four(const std::vector<std::string>& w, Kind kind, const std::string& form, long low, long high,
              const std::string& what) {
        if (!count(w.size() - 1, 4, form)) return;
        ScenarioStep step = make(kind);
        for (size_t i = 0; i < 4; ++i) {
            const std::string& word = w[i + 1];
            // A minus sign alone counts as a non-digit and is refused. all_digits also shuts out
            // the 0x form, which parse_int would accept: -5 passes, 0x10 does not.
            bool negative = word.size() > 1 && word[0] == '-';
            long v;
            if (!all_digits(word, negative ? 1 : 0, word.size()) || !parse_int(word.substr(negative ? 1 : 0), v) ||
                (negative ? -v : v) < low || (negative ? -v : v) > high)
                return fail(w[0] + ": '" + word + "' is not a " + what);
            step.values[i] = static_cast<int>(negative ? -v : v);
        }
        s_.steps.push_back(step);
    }

    void disk(const std::vector<std::string>& w) {
        static const struct {
            const char* word;
            DiskState state;
        } states[] = {{"full", DiskState::full}, {"readonly", DiskState::readonly}, {"ok", DiskState::ok}};
        if (w.size() == 2)
            for (const auto& s : states)
                if (w[1] == s.word) return add(Kind::Disk, static_cast<int>(s.state));
        fail("disk: expected 'disk full', 'disk readonly' or 'disk ok'");
    }

    // seed N: once, before time passes.
    void seed(const std::vector<std::string>& w) {
        long v;
        if (!count(w.size() - 1, 1, "seed N")) return;
        if (!parse_int(w[1], v)) return fail("seed: '" + w[1] + "' is not a whole number (0..999999999)");
        if (time_passed_ || seeded_) return fail("seed may be given only once, before the first run or until");
        seeded_ = true;
        s_.seed = static_cast<uint64_t>(v);
    }

    // power cut, power on: the house loses its power and gets it back.
    void power(const std::vector<std::string>& w) {
        std::string sub = w.size() > 1 ? w[1] : "";
        if (w.size() != 2 || (sub != "cut" && sub != "on")) return fail("power: expected 'power cut' or 'power on'");
        if (sub == "cut" && power_off_) return fail("power cut: the power is already off");
        if (sub == "on" && !power_off_) return fail("power on: the power is on");
        // A cut in the same moment as the start or the last power on is refused. At time 0 the
        // step would be applied before House::run has started the controller.
        if (sub == "cut" && !ran_since_on_)
            return fail("power cut: the controller has not run yet (give run or until first)");
        power_off_ = sub == "cut";
        // Cleared for both words: time that passes while the power is off must not count as the
        // controller having run once it is back.
        ran_since_on_ = false;
        add(Kind::Power, power_off_);
    }

    // broker up, broker down, broker refuse, broker slow S, and the
    // bridge's settings before them: broker discovery, broker remote-clear
    // CODE; broker publish [retained] TOPIC [PAYLOAD...], another client's
    // message.
    void broker(const std::vector<std::string>& w) {
        // The position in this list becomes the step's a, which apply casts to Broker::State, so
        // the order must match that enum. The other values of a are 3 for slow, 4 for discovery, 5
        // for remote-clear and 6 for publish.
        static const char* const states[] = {"up", "down", "refuse"};
        std::string sub = w.size() > 1 ? w[1] : "";
        if (sub == "discovery" || sub == "remote-clear") {
            if (broker_seen_) return fail("broker " + sub + ": must come before every other broker line");
            if (sub == "discovery") {
                if (!count(w.size() - 2, 0, "broker discovery")) return;
                return add(Kind::Broker, 4);
            }
            std::string problem;
            if (!count(w.size() - 2, 1, "broker remote-clear CODE")) return;
            if (!mqtt::check_remote_code(w[2], problem)) return fail("broker remote-clear: the code " + problem);
            ScenarioStep step = make(Kind::Broker);
            step.a = 5;
            step.text = w[2];
            s_.steps.push_back(step);
            return;
        }
        // Set after the two settings have returned, so both may be given, in either order.
        // House::start_bridge reads them when it makes the bridge, so they have to come first.
        broker_seen_ = true;
        for (int i = 0; i < 3; ++i)
            if (w.size() == 2 && sub == states[i]) return add(Kind::Broker, i);
        if (sub == "slow") {
            double v;
            if (!count(w.size() - 2, 1, "broker slow SECONDS")) return;
            if (!parse_seconds(w[2], v) || v > 3600)
                return fail("broker slow: '" + w[2] + "' is not a number of seconds (0 to 3600)");
            ScenarioStep step = make(Kind::Broker);
            step.a = 3;
            step.seconds = v;
            s_.steps.push_back(step);
            return;
        }
        if (sub == "publish") {
            bool retained = w.size() > 2 && w[2] == "retained";
            size_t at = retained ? 3 : 2;
            if (w.size() <= at) return fail("missing value: expected 'broker publish [retained] TOPIC [PAYLOAD...]'");
            const std::string& topic = w[at];
            if (topic.find('+') != std::string::npos || topic.front() == '/' || topic.front() == '$')
                return fail("broker publish: '" + topic +
                            "' is no topic to publish on (no + and no / or $ at its start)");
            ScenarioStep step = make(Kind::Broker);
            step.a = 6;
            step.b = retained;
            step.topic = topic;
            // The payload is put together from the split words with one blank between them, so
            // runs of blanks shrink to one. Without words it stays empty.
            for (size_t i = at + 1; i < w.size(); ++i) step.text += (i > at + 1 ? " " : "") + w[i];
            s_.steps.push_back(step);
            return;
        }
        fail(
            "broker: expected 'broker up', 'broker down', 'broker refuse', 'broker slow SECONDS', "
            "'broker publish [retained] TOPIC [PAYLOAD...]', 'broker discovery' or 'broker remote-clear CODE'");
    }

    // clock forward S, clock back S: the operator sets the house's clock,
    // by at most a day at a time.
    void clock(const std::vector<std::string>& w) {
        double v;
        std::string sub = w.size() > 1 ? w[1] : "";
        if (w.size() != 3 || (sub != "forward" && sub != "back"))
            return fail("clock: expected 'clock forward SECONDS' or 'clock back SECONDS'");
        if (!parse_seconds(w[2], v) || v > 86400)
            return fail("clock " + sub + ": '" + w[2] + "' is not a number of seconds (0 to 86400)");
        ScenarioStep step = make(Kind::Clock);
        step.seconds = sub == "forward" ? v : -v;
        // until reckons in the house's time of day, so the change is remembered here. length stays
        // untouched, since setting the clock lets no time pass.
        clock_set_ += step.seconds;
        s_.steps.push_back(step);
    }

    bool count(size_t got, size_t want, const std::string& form) {
        if (got == want) return true;
        fail(std::string(got < want ? "missing value" : "too many values") + ": expected '" + form + "'");
        return false;
    }
    // The one place where the scenario grows longer; a refused wait leaves length as it was. run 0
    // counts as time passed for seed and com2 absent, but not as a run of the controller for power
    // cut.
    void pass(double seconds) {
        if (s_.length + seconds > Longest_scenario)
            return fail("the scenario would run for more than a hundred years of simulated time");
        s_.length += seconds;
        time_passed_ = true;
        if (seconds > 0) ran_since_on_ = true;
    }
    // The step falls due when the waits so far are over: after run 10 and run 5 it gets at = 15.
    ScenarioStep make(Kind kind) {
        ScenarioStep step;
        step.kind = kind;
        step.line = number_;
        step.at = s_.length;
        return step;
    }
    void add(Kind kind, int a = 0, int b = 0) {
        ScenarioStep step = make(kind);
        step.a = a;
        step.b = b;
        s_.steps.push_back(step);
    }
    void fail(const std::string& text) { problems_.push_back({number_, text}); }

    Scenario& s_;
    std::vector<ScenarioProblem>& problems_;
    int number_ = 0;
    bool time_passed_ = false;
    bool interface_ = false;
    bool seeded_ = false, power_off_ = false, ran_since_on_ = false;
    bool broker_seen_ = false;
    double clock_set_ = 0;  // how far the clock has been set forward so far
};

void apply(House& h, const ScenarioStep& step) {
    // After F10 House::bridge_goodbye turns the clock a little longer, and steps still booked may
    // come due in that time; they must not touch the house.
    if (h.ended()) return;
    switch (step.kind) {
        case Kind::Sensors: h.set_sensors(static_cast<uint8_t>(step.a)); break;
        case Kind::Keys:
            for (const std::string& k : step.keys) h.press(k);
            break;
        case Kind::Screen: h.record_screen(); break;
        case Kind::X10Absent: h.x10_absent(); break;
        case Kind::X10At: h.x10_at(static_cast<uint16_t>(step.a)); break;
        case Kind::X10Receive: h.x10_receive(step.a, step.b); break;
        case Kind::X10Silent: h.x10_silent(); break;
        case Kind::Com2Absent: h.serial.com2_absent = true; break;
        case Kind::PrinterAbsent: h.printer.absent = true; break;
        case Kind::Disk: h.disk.set_state(static_cast<DiskState>(step.a)); break;
        case Kind::ADCardAbsent: h.ad_card_absent(); break;
        case Kind::ADCardStuck:
            // apply puts the card on the bus if it is not there, so no other adcard line need come
            // first. The card stays stuck until House::ad_card_absent clears the mark.
            h.ad_card.stuck = true;
            h.ad_card_present();
            break;
        case Kind::ADCardInput:
            h.ad_card.reported_input = step.a;
            h.ad_card_present();
            break;
        case Kind::LM335:
            h.lm335({static_cast<double>(step.values[0]), static_cast<double>(step.values[1]),
                     static_cast<double>(step.values[2]), static_cast<double>(step.values[3])});
            break;
        case Kind::GamePort: h.game_port_counts(step.values); break;
        case Kind::SerialGone: h.serial.lost[step.a] = step.b != 0; break;
        case Kind::Printer:
            h.printer.jammed = step.a != 0;
            // printer ok undoes printer absent as well as printer jammed.
            if (!h.printer.jammed) h.printer.absent = false;
            break;
        case Kind::Clock: h.set_clock_forward(step.seconds); break;
        case Kind::Power:
            // House::power_cut books the throw that unwinds the controller and returns, so further
            // steps of the same moment still take effect.
            if (step.a) h.power_cut();
            else h.power_on();
            break;
        case Kind::Broker:
            // slow, publish and the three states configure the bridge at first use, while
            // discovery and remote-clear merely store a setting for it.
            if (step.a == 3) h.broker_slow(step.seconds);
            else if (step.a == 4) h.broker_discovery();
            else if (step.a == 5) h.broker_remote_clear(step.text);
            else if (step.a == 6) h.broker_publish(step.topic, step.text, step.b != 0);
            else h.broker_state(static_cast<Broker::State>(step.a));
            break;
    }
}

// A scenario's lines one after the other: the start line, then each
// command checked as it comes, its steps added to the scenario's.
class ScriptReader {
public:
    ScriptReader(std::istream& in, Scenario& s, std::vector<ScenarioProblem>& problems)
        : in_(in), s_(s), problems_(problems), checker_(s, problems) {
        // Emptied by assignment, so the reference checker_ already holds stays good. Whatever the
        // caller had in the scenario is lost.
        s_ = Scenario{};
    }

    // Checks the next line that says something; false at the end.
    bool line() {
        std::string text;
        while (std::getline(in_, text)) {
            // Counted before blank and comment lines are skipped, so that problems name the
            // script's real line.
            ++number_;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            std::vector<std::string> w = words_of(text);
            if (w.empty()) continue;
            // Callers may empty steps between calls, so the new ones are found from here, and the
            // time of the last keys is kept in last_keys_at_ rather than looked up in the steps.
            size_t before = s_.steps.size();
            if (started_) checker_.line(number_, w);
            else start(w);
            for (size_t i = before; i < s_.steps.size(); ++i)
                if (s_.steps[i].kind == Kind::Keys) last_keys_at_ = s_.steps[i].at;
            // length does not shrink, so this holds while no time has passed since the last key
            // line: run 5 and then a key give 5 >= 5, true; a further run 1 makes it 5 >= 6,
            // false. Before any keys the -1 keeps it false.
            s_.keys_at_end = last_keys_at_ >= s_.length;
            return true;
        }
        if (!started_ && !ended_)
            problems_.push_back({1, "the scenario is empty: it needs 'start MM-DD-YYYY HH:MM:SS'"});
        ended_ = true;
        return false;
    }

private:
    void start(const std::vector<std::string>& w) {
        // Set even when the line is wrong, so a bad start gives its own problem and the rest of
        // the script is still checked.
        started_ = true;
        if (w[0] != "start") {
            problems_.push_back({number_, "the scenario must begin with 'start MM-DD-YYYY HH:MM:SS'"});
            return;
        }
        if (w.size() != 3) {
            problems_.push_back({number_, "start: expected 'start MM-DD-YYYY HH:MM:SS'"});
            return;
        }
        if (!parse_date(w[1], s_.year, s_.month, s_.day))
            problems_.push_back({number_, "start: '" + w[1] + "' is not a date MM-DD-YYYY (years 1980 to 2099)"});
        if (!parse_time(w[2], s_.start_seconds))
            problems_.push_back({number_, "start: '" + w[2] + "' is not a time HH:MM:SS"});
    }

    std::istream& in_;
    Scenario& s_;
    std::vector<ScenarioProblem>& problems_;
    Checker checker_;
    int number_ = 0;
    bool started_ = false, ended_ = false;
    double last_keys_at_ = -1;
};

}  // namespace

// Keeps the steps of the whole script, for the run_scenario that takes no stream. Steps of good
// lines are there even when problems are returned, so look at the problems before running it.
std::vector<ScenarioProblem> parse_scenario(std::istream& in, Scenario& scenario) {
    std::vector<ScenarioProblem> problems;
    ScriptReader reader(in, scenario, problems);
    while (reader.line()) {
    }
    return problems;
}

// Steps are thrown away line by line, which leaves the start, seed, length and keys_at_end. The
// run_scenario that reads the script again takes this as `checked`; the other one would find no
// steps to run.
std::vector<ScenarioProblem> check_scenario(std::istream& in, Scenario& scenario) {
    std::vector<ScenarioProblem> problems;
    ScriptReader reader(in, scenario, problems);
    while (reader.line()) scenario.steps.clear();
    return problems;
}

// Books the whole script before the clock starts. True means the program ended through F10, false
// that the time ran out or start-up failed.
bool run_scenario(const Scenario& s, std::FILE* out) {
    House h(s.year, s.month, s.day, s.start_seconds);
    h.durable.seed(s.seed);
    h.echo = out;
    h.keep_transcript = false;
    h.system_log.keep = false;
    // At time 0 device steps thus come before keys and screens, even those written above them.
    for (const ScenarioStep& step : s.steps) {
        // Devices set up at the start must be there when start-up looks for
        // them, before the first wait of the clock.
        if (step.at == 0 && step.kind != Kind::Keys && step.kind != Kind::Screen) apply(h, step);
        else h.at(step.at, [step](House& house) { apply(house, step); });
    }
    // Keys at the very end would come due just as the run stops, so it goes on a little longer.
    return h.run(s.length + (s.keys_at_end ? Last_keys_grace : 0));
}

// `checked` supplies the start, seed and length; `in` must give the same script from its
// beginning. Should a line now have a problem, std::runtime_error is thrown, possibly in the
// middle of the run.
bool run_scenario(std::istream& in, const Scenario& checked, std::FILE* out) {
    House h(checked.year, checked.month, checked.day, checked.start_seconds);
    h.durable.seed(checked.seed);
    h.echo = out;
    h.keep_transcript = false;
    h.system_log.keep = false;

    // The script read again, a step at a time: only the steps of the
    // moment to come are held.
    Scenario s;
    std::vector<ScenarioProblem> problems;
    ScriptReader reader(in, s, problems);
    size_t taken = 0;
    ScenarioStep step;
    // Moves the next step into `step`, reading as many lines as that takes, since start, run and
    // until add none. At the end of the script it returns false and leaves step as it was, so the
    // loops below test more first.
    auto next = [&]() -> bool {
        while (taken == s.steps.size()) {
            s.steps.clear();
            taken = 0;
            if (!reader.line()) return false;
            if (!problems.empty())
                throw std::runtime_error("the scenario changed after it was checked: line " +
                                         std::to_string(problems[0].line) + ": " + problems[0].text);
        }
        step = std::move(s.steps[taken++]);
        return true;
    };

    const double origin = h.clock.elapsed();
    bool more = next();
    // Devices set up at the start must be there when start-up looks for
    // them, before the first wait of the clock.
    for (; more && step.at == 0; more = next()) {
        // step is captured by value because next overwrites it before the clock gets there.
        if (step.kind != Kind::Keys && step.kind != Kind::Screen) apply(h, step);
        else h.clock.at(origin, [&h, step] { apply(h, step); });
    }
    // Then, at each moment, its steps in the order written, and the next
    // moment's booked.
    std::function<void()> moment = [&] {
        // Copied because next overwrites step. With steps at 5, 5 and 9 the moment at 5 applies
        // two, finds the third and books itself for 9, the step waiting in `step` meanwhile.
        const double at = step.at;
        for (; more && step.at == at; more = next()) apply(h, step);
        if (more) h.clock.at(origin + step.at, moment);
    };
    // The booked moment refers to this function's locals, which stay alive until h.run below has
    // returned.
    if (more) h.clock.at(origin + step.at, moment);
    return h.run(checked.length + (checked.keys_at_end ? Last_keys_grace : 0));
}

}  // namespace sim
