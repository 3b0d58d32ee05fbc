#include "storm/storm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "mqtt/discovery.h"
#include "mqtt/messages.h"
#include "mqtt/session.h"
#include "state/x10_state.h"
#include "support/timeline.h"
#include "support/workdir.h"

namespace storm {
namespace {

// splitmix64: the same numbers from the same seed on every machine.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    int below(int n) { return static_cast<int>(uniform() * n); }
    bool chance(double p) { return uniform() < p; }
    // Spread evenly on a logarithmic scale: as many gaps of a tenth of a
    // second to a second as of one to ten hours.
    double span(double lo, double hi) { return lo * std::exp(uniform() * std::log(hi / lo)); }
    template <size_t N> const char* pick(const char* const (&names)[N]) { return names[below(N)]; }

private:
    uint64_t state_;
};

// Every trapped key but F10, which ends the storm.
const char* const Trapped_keys[] = {"F1",    "F2",    "F3",    "F4",    "F5",    "F6",    "F7",
                                    "F8",    "F9",    "up",    "left",  "right", "down",  "alt-1",
                                    "alt-2", "alt-3", "alt-4", "alt-5", "alt-6", "alt-7", "alt-8",
                                    "alt-h", "alt-0", "alt-j", "alt-p", "alt-x", "alt-t", "alt-k"};
const char* const X10_addresses[] = {"0x278", "0x378", "0x3BC"};

// A window of the opening checks: the longest a cycle of an alarm can take
// with an interface that answers, twice, on top of the bell's delay.
constexpr double Bell_delay = 5, Opening_slack = 8;
// How long a key can wait for the operation it arrived in (three X-10
// commands into a silent interface's time limit, a bell cycle).
constexpr double Key_slack = 30;
constexpr double Quiet_before_opening = 420;
constexpr double Mode_key_spacing = 2 * Key_slack;

class Writer {
public:
    Writer(Storm& s, uint64_t seed) : s_(s), r_(seed) {}

    void write(double days) {
        int year = 1990 + r_.below(100), month = 1 + r_.below(12), day = 1 + r_.below(28);
        s_.year = year;
        s_.month = month;
        s_.day = day;
        s_.start_of_day = r_.below(86400);
        char start[64];
        std::snprintf(start, sizeof start, "start %02d-%02d-%04d %02d:%02d:%02d", month, day, year,
                      static_cast<int>(s_.start_of_day) / 3600, static_cast<int>(s_.start_of_day) / 60 % 60,
                      static_cast<int>(s_.start_of_day) % 60);
        line("# storm of seed " + std::to_string(s_.seed));
        line(start);
        if (r_.chance(0.7)) device("x10 at " + std::string(r_.pick(X10_addresses)));
        if (r_.chance(0.7)) temperatures();
        if (r_.chance(0.3)) line("gameport " + counts(32768));
        if (r_.chance(0.1)) {
            line("com2 absent");
            com2_gone_ = true;
        }
        if (r_.chance(0.75)) {
            line("broker up");
            s_.broker = true;
            s_.broker_slow.push_back({0, 0});
        }
        double end = days * 86400;
        double next_opening = r_.span(1800, 6 * 3600);
        while (now_ < end) {
            repairs();
            if (now_ >= next_opening) {
                opening();
                next_opening = now_ + r_.span(2 * 3600, 8 * 3600);
            }
            double u = r_.uniform();
            if (u < 0.55) sensors();
            else if (u < 0.8) keys();
            else fault();
            run(r_.chance(0.3) ? r_.span(0.05, 1) : r_.span(1, 3 * 3600));
        }
        // Most storms end through F10; some with the power cut, so that the
        // files are left as a cut leaves them.
        if (r_.chance(0.3)) {
            line("power cut");
            s_.ends_with_cut = true;
        } else {
            line("key F10");
        }
        close_intervals(now_);
        run(60);
        s_.length = now_;
    }

private:
    void line(const std::string& l) { s_.scenario += l + "\n"; }
    void run(double seconds) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", seconds);
        line(std::string("run ") + text);
        now_ += std::strtod(text, nullptr);  // as the scenario checker adds it up
    }
    void device(const std::string& command) {
        line(command);
        if (command.rfind("x10 at", 0) == 0) {
            x10_ = true;
            answer_again_ = -1;
        }
        if (command == "x10 absent") {
            x10_ = false;
            answer_again_ = -1;
        }
    }

    int sensor_byte() {
        int byte = r_.chance(0.5) ? 255 : 254;
        double u = r_.uniform();
        if (u < 0.4) return byte;
        if (u < 0.9) {
            for (int k = 1 + r_.below(2); k > 0; --k) byte &= ~(1 << (1 + r_.below(7)));
            return byte;
        }
        return r_.below(256);
    }

    void sensors() {
        if (!r_.chance(0.2)) {
            line("sensors " + std::to_string(sensor_byte()));
            return;
        }
        // A chattering line: two bytes in turn, many times a second.
        int a = sensor_byte(), b = sensor_byte();
        for (int n = 4 + r_.below(40); n > 0; --n) {
            line("sensors " + std::to_string(n % 2 ? a : b));
            run(r_.span(0.05, 0.6));
        }
    }

    void keys() {
        std::string command = "key";
        for (int n = 1 + r_.below(3); n > 0; --n) {
            std::string key = r_.chance(0.05) ? "a" : r_.pick(Trapped_keys);
            // A trapped key pressed again before its command has run runs
            // once: a mode key comes at most once in a while, so that the
            // storm knows which modes are on.
            if ((key == "right" || key == "left") && now_ - last_mode_key_ < Mode_key_spacing) key = "F3";
            // New logs now and then, not every day: the log is only checked
            // from the last of them on.
            if (key == "alt-0" && !r_.chance(0.1)) key = "F4";
            if (key == "alt-h" || key == "alt-j" || key == "alt-k") {
                if (command != "key") line(command);
                return help(key);
            }
            command += " " + key;
            pressed(key);
        }
        line(command);
    }

    // A help page holds the controller until an ordinary key comes. One
    // that comes before the page is up is swallowed by the cycle's key
    // flush, so the operator presses a key again, and again, until it goes.
    void help(const std::string& key) {
        line("key " + key);
        for (double wait : {1.5, 10.0, 30.0}) {
            run(wait);
            line("key space");
        }
    }

    void pressed(const std::string& key) {
        if (key == "right") {
            simulating_ = !simulating_;
            if (simulating_) simulate_from_ = now_;
            else s_.simulating.push_back({simulate_from_, now_});
        }
        if (key == "right" || key == "left") {
            if (key == "left") auto_test_ = !auto_test_;
            s_.mode_keys.push_back(now_);
            last_mode_key_ = now_;
        }
        if (key == "F9" && !simulating_) s_.clears.push_back(now_);
        if (key == "alt-0") s_.last_new_logs = now_;
    }

    // One device fault, or a device put back.
    void fault() {
        switch (r_.below(12)) {
            case 10:
            case 11: return broker_fault();
            case 9: return outage();
            case 0: return device("x10 at " + std::string(r_.pick(X10_addresses)));
            case 1: return device("x10 absent");
            case 2:
                // A stalled interface answers again after a while; every
                // wait on it runs into the time limit until then.
                if (x10_ && answer_again_ < 0) {
                    device("x10 silent");
                    answer_again_ = now_ + r_.span(5, 600);
                }
                return;
            case 3:
                if (x10_)
                    for (int n = 1 + r_.below(4); n > 0; --n)
                        device("x10 receive " + std::to_string(r_.below(16)) + " " + std::to_string(r_.below(32)));
                return;
            case 4: com1_gone_ = !com1_gone_; return line(com1_gone_ ? "com1 gone" : "com1 back");
            case 5:
                if (com2_absent_ok()) {
                    if (com2_gone_) return com2_back();
                    com2_gone_ = true;
                    com2_from_ = now_;
                    com2_back_at_ = now_ + r_.span(10, 4 * 3600);
                    line("com2 gone");
                }
                return;
            case 6: {
                static const char* const states[] = {"printer jammed", "printer ok", "printer absent", "printer ok"};
                return line(r_.pick(states));
            }
            case 7:
                // The A/D card stuck or gone, the game port's inputs open or
                // reading anything at all, the sensors at any temperature.
                switch (r_.below(5)) {
                    case 0: return line("adcard stuck");
                    case 1: return line("adcard absent");
                    case 2: return line("adcard input " + std::to_string(r_.below(8)));
                    case 3: return line(r_.chance(0.5) ? "gameport 0 0 0 0" : "gameport " + counts(32768));
                    default: return temperatures();
                }
            default: {
                static const char* const states[] = {"disk full", "disk readonly", "disk ok", "disk ok"};
                std::string state = r_.pick(states);
                if (state == "disk ok") return disk_ok();
                if (!disk_bad_) {
                    disk_from_ = now_;
                    disk_ok_at_ = now_ + r_.span(10, 4 * 3600);
                }
                disk_bad_ = true;
                return line(state);
            }
        }
    }
    // A fault put right some time after it came: a silent X-10 interface
    // answers again (until then every wait on it runs into its time limit,
    // which costs the rehearsal dear), a full or read-only disk is cleared,
    // COM2 is plugged back in.
    void repairs() {
        if (answer_again_ >= 0 && now_ >= answer_again_) {
            if (x10_) device("x10 at " + std::string(r_.pick(X10_addresses)));
            answer_again_ = -1;
        }
        if (disk_bad_ && now_ >= disk_ok_at_) disk_ok();
        if (com2_gone_ && com2_absent_ok() && now_ >= com2_back_at_) com2_back();
        if (broker_away_ && now_ >= broker_back_at_) {
            line("broker up");
            broker_away_ = false;
        }
    }
    void disk_ok() {
        if (disk_bad_) s_.disk_failing.push_back({disk_from_, now_});
        disk_bad_ = false;
        line("disk ok");
    }
    void com2_back() {
        s_.com2_gone.push_back({com2_from_, now_});
        com2_gone_ = false;
        line("com2 back");
    }

    std::string counts(int below) {
        std::string text;
        for (int i = 0; i < 4; ++i) text += (i ? " " : "") + std::to_string(r_.below(below));
        return text;
    }
    void temperatures() {
        std::string text = "lm335";
        for (int i = 0; i < 4; ++i) text += " " + std::to_string(r_.below(301) - 100);
        line(text);
    }

    // The power goes and comes back a while later: the controller starts
    // again in normal operation, simulate I/O and auto test off.
    void outage() {
        if (now_ == 0) return;  // the controller must have started first
        double cut = now_;
        line("power cut");
        if (simulating_) s_.simulating.push_back({simulate_from_, cut});
        simulating_ = auto_test_ = false;
        run(r_.span(1, 3 * 3600));
        line("power on");
        s_.outages.push_back({cut, now_});
        // Near both, what the board and the timings show is uncertain.
        s_.mode_keys.push_back(cut);
        s_.mode_keys.push_back(now_);
        last_mode_key_ = now_;
    }

    // The broker goes away, refuses, comes back, acknowledges slowly or
    // at once again.
    void broker_fault() {
        if (!s_.broker) return;
        double u = r_.uniform();
        if (u < 0.6) {
            if (broker_away_) return;
            broker_away_ = true;
            broker_back_at_ = now_ + r_.span(5, 12 * 3600);
            if (u < 0.4) {
                line("broker down");
                s_.broker_drops.push_back(now_);
            } else {
                line("broker refuse");
            }
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", r_.chance(0.4) ? 0.0 : r_.span(0.05, 20));
            line(std::string("broker slow ") + text);
            s_.broker_slow.push_back({now_, std::strtod(text, nullptr)});
        }
    }

    // A COM2 absent from the start never comes back.
    bool com2_absent_ok() const { return !(com2_gone_ && com2_from_ < 0); }

    // The house locked and quiet for minutes in normal operation, then a
    // window or the downstairs door opens and stays open a while.
    void opening() {
        if (now_ - last_mode_key_ < Mode_key_spacing) run(Mode_key_spacing);
        std::string command;
        if (simulating_) command += " right";
        if (auto_test_) command += " left";
        if (!command.empty()) {
            line("key" + command);
            if (simulating_) pressed("right");
            if (auto_test_) pressed("left");
        }
        // A fresh address makes a silent interface answer again.
        if (x10_) device("x10 at " + std::string(r_.pick(X10_addresses)));
        line("sensors 255");
        run(Quiet_before_opening);
        line(r_.chance(0.5) ? "sensors 251   # upstairs window" : "sensors 253   # downstairs door");
        s_.openings.push_back(now_);
        run(30 + r_.span(1, 600));
    }

    void close_intervals(double end) {
        if (simulating_) s_.simulating.push_back({simulate_from_, end + 60});
        if (com2_gone_) s_.com2_gone.push_back({std::max(com2_from_, 0.0), end + 60});
        if (disk_bad_) s_.disk_failing.push_back({disk_from_, end + 60});
    }

    Storm& s_;
    Random r_;
    double now_ = 0;
    bool x10_ = false, simulating_ = false, auto_test_ = false, com1_gone_ = false, com2_gone_ = false,
         disk_bad_ = false;
    double simulate_from_ = 0, com2_from_ = -1, disk_from_ = 0;
    double answer_again_ = -1;  // when a silent X-10 interface answers again
    double last_mode_key_ = -1e9;
    double disk_ok_at_ = 0, com2_back_at_ = 0;
    bool broker_away_ = false;  // down or refusing, until broker_back_at_
    double broker_back_at_ = 0;
};

// The transcript, read back.
struct Seen {
    double at;  // seconds after the start of the run
    std::string tag, text;
};

std::vector<Seen> read_transcript(const std::string& transcript, double start_of_day) {
    std::vector<Seen> seen;
    std::istringstream in(transcript);
    double day = 0, last = start_of_day;
    for (std::string l; std::getline(in, l);) {
        if (l.size() < 13 || l[2] != ':' || l[5] != ':' || l[8] != '.' || l[11] != ' ') continue;
        double tod = timeline::stamp_seconds(l);
        if (tod + 3600 < last) day += 86400;  // past midnight
        last = tod;
        size_t blank = l.find(' ', 12);
        seen.push_back({day + tod - start_of_day,
                        l.substr(12, blank == std::string::npos ? std::string::npos : blank - 12),
                        blank == std::string::npos ? "" : l.substr(blank + 1)});
    }
    return seen;
}

bool within(const std::vector<std::pair<double, double>>& spans, double from, double to) {
    for (const auto& [a, b] : spans)
        if (from < b && to >= a) return true;
    return false;
}

std::string at_text(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", t);
    return buf;
}

// The board byte of a BOARD line, bit 7 first.
int board_byte(const std::string& bits) {
    int v = 0;
    for (char ch : bits) v = v * 2 + (ch == '1');
    return v;
}

class Checker {
public:
    Checker(const Storm& s, const std::string& transcript, const std::string& dir)
        : s_(s), seen_(read_transcript(transcript, s.start_of_day)), dir_(dir) {}

    std::vector<std::string> run() {
        ended_as_written();
        log_lines_whole();
        temp_log_whole();
        events_reach_the_log();
        snapshots_whole();
        openings_sound_the_siren();
        resets_clear_the_board();
        lights_off_at_the_nightly_step();
        if (s_.broker) logged_lines_reach_the_broker();
        return problems_;
    }

private:
    void problem(const std::string& text) { problems_.push_back(text); }

    // Stamps are cut to hundredths: a line can show up to 0.01 s before the
    // moment a command of the scenario took effect.
    std::vector<const Seen*> tagged(const std::string& tag) const {
        std::vector<const Seen*> v;
        for (const Seen& x : seen_)
            if (x.tag == tag) v.push_back(&x);
        return v;
    }

    // With F10 served, EXIT comes last; a storm that ends on a power cut
    // ends on its POWER line (a midnight may still be named after it, and
    // the broker publish the last will).
    void ended_as_written() {
        auto last = std::find_if(seen_.rbegin(), seen_.rend(),
                                 [](const Seen& x) { return x.tag != "DATE" && x.tag != "MQTT"; });
        if (s_.ends_with_cut) {
            if (last == seen_.rend() || last->tag != "POWER" || last->text != "cut")
                problem("the storm ended on a power cut, but POWER cut is not its last line");
        } else if (seen_.empty() || seen_.back().tag != "EXIT") {
            problem("the F10 at the end was not served: no EXIT last");
        }
        tally_.power_cuts = static_cast<int>(tagged("POWER").size() + 1) / 2;
    }

    // Time, two blanks, the optional ticks and random fields, the date,
    // four blanks, the text, CR LF.
    void log_lines_whole() {
        std::string log = whole_file((dir_ / "house.log").string());
        if (!log.empty() && (log.size() < 2 || log.compare(log.size() - 2, 2, "\r\n") != 0))
            problem("house.log ends inside a line");
        static const std::regex line(
            R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d  (\([ -]\d+ \)  )?(\[[ -]\d+ \]   )?((0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])-\d{4})    ([^\r\n]*))");
        size_t at = 0;
        int number = 0;
        while (at < log.size()) {
            size_t end = log.find("\r\n", at);
            if (end == std::string::npos) break;
            std::string l = log.substr(at, end - at);
            ++number;
            std::smatch m;
            if (!std::regex_match(l, m, line))
                problem("house.log line " + std::to_string(number) + " is malformed: " + l);
            else {
                texts_.push_back(m[7]);
                entries_.push_back({l.substr(0, 8), m[4], m[7]});
            }
            ++tally_.log_lines;
            at = end + 2;
        }
    }

    // The heading of a log started anew, or a data line of both sets of
    // averages; CR LF after each, also after a power cut.
    void temp_log_whole() {
        std::string log = whole_file((dir_ / "temp.log").string());
        if (!log.empty() && (log.size() < 2 || log.compare(log.size() - 2, 2, "\r\n") != 0))
            problem("temp.log ends inside a line");
        static const std::regex line(
            R"("\d\d:\d\d:\d\d","\d\d-\d\d-\d{4}","therm"(,-?\d+){4},"LM335"(,-?\d+){4}|"Ref: basement, 1st floor, 2nd floor, outside\.")");
        for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
            ++tally_.temp_lines;
            if (!std::regex_match(log.substr(at, end - at), line))
                problem("temp.log line " + std::to_string(tally_.temp_lines) +
                        " is malformed: " + log.substr(at, end - at));
        }
    }

    // Every event sent on COM2 while the disk could be written is in the
    // log, in order (after the last Alt-0, which empties it): HOUSE.LOG
    // lines are made durable before they are sent, so a power cut loses
    // none of them.
    void events_reach_the_log() {
        static const std::regex event(R"((.*)[ -]\d+ F)"), summary(R"(\d\d:\d\d:\d\d hrs\..*)");
        size_t next = 0;
        for (const Seen* x : tagged("COM2")) {
            std::smatch m;
            if ((s_.last_new_logs >= 0 && x->at < s_.last_new_logs + Key_slack) ||
                within(s_.disk_failing, x->at - 0.5, x->at))
                continue;
            if (!std::regex_match(x->text, m, event) || std::regex_match(x->text, summary)) continue;
            std::string text = m[1];
            if (text.empty()) continue;  // the restart's empty line: no event
            auto it = std::find(texts_.begin() + static_cast<long>(std::min(next, texts_.size())), texts_.end(), text);
            if (it == texts_.end()) {
                problem("sent on COM2 at " + at_text(x->at) + " but not in house.log (in order): " + text);
                return;
            }
            next = static_cast<size_t>(it - texts_.begin()) + 1;
            ++tally_.events;
        }
    }

    // The snapshots of the directory and of the archive's folders are whole,
    // and the archive keeps no more than its hundred alarms.
    void snapshots_whole() {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir_, ec)) {
            std::string name = e.path().filename().string();
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) { return std::tolower(ch); });
            if (s_.broker && name == mqtt::Discovery_record_file) continue;
            // The X-10 interface's memory: where it first answered here.
            if (name == X10_memory_file) {
                std::string memory = whole_file(e.path().string());
                if (!std::regex_match(memory, std::regex("answered at 0x(278|378|3BC)\r\n")))
                    problem(std::string(X10_memory_file) + " holds " + memory);
                continue;
            }
            if (name == "archive" && e.is_directory()) {
                archive_whole(e.path());
                continue;
            }
            if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".log") != 0) {
                problem("a file the controller has no business leaving: " + name);
                continue;
            }
            if (lower.rfind("menu", 0) != 0) continue;
            ++tally_.snapshots;
            snapshot_whole(e.path(), name);
        }
    }

    void snapshot_whole(const std::filesystem::path& path, const std::string& name) {
        static const std::string header("\xFD\x00\xB8\x00\x00\xA0\x0F", 7);
        std::string bytes = whole_file(path.string());
        if (bytes.size() != 4008 || bytes.compare(0, 7, header) != 0 || bytes.back() != '\x1A')
            problem(name + " is not a whole snapshot (" + std::to_string(bytes.size()) + " bytes)");
    }

    void archive_whole(const std::filesystem::path& archive) {
        std::error_code ec;
        size_t folders = 0;
        for (const auto& f : std::filesystem::directory_iterator(archive, ec)) {
            std::string folder = "archive/" + f.path().filename().string();
            if (!f.is_directory()) {
                problem("a file the controller has no business leaving: " + folder);
                continue;
            }
            ++folders;
            for (const auto& e : std::filesystem::directory_iterator(f.path(), ec)) {
                ++tally_.archived;
                snapshot_whole(e.path(), folder + "/" + e.path().filename().string());
            }
        }
        if (folders > 100) problem("the archive keeps " + std::to_string(folders) + " alarms, more than 100");
    }

    bool board_write(double from, double to, int mask, int want) const {
        for (const Seen& x : seen_)
            if (x.tag == "BOARD" && x.at >= from && x.at <= to && (board_byte(x.text) & mask) == want) return true;
        return false;
    }

    void openings_sound_the_siren() {
        for (double t : s_.openings) {
            if (t > s_.length - 60) continue;
            // The board holds what was last written to it.
            const Seen* last = nullptr;
            for (const Seen& x : seen_)
                if (x.tag == "BOARD" && x.at <= t + Bell_delay + Opening_slack) last = &x;
            bool siren = last && (board_byte(last->text) & 0xF0) != 0;
            ++tally_.openings;
            if (!siren)
                problem("opening at " + at_text(t) + " of the locked, quiet house: no siren on the board " +
                        at_text(Bell_delay + Opening_slack) + " later");
            if (within(s_.com2_gone, t, t + Bell_delay + Opening_slack)) continue;
            bool logged = std::any_of(seen_.begin(), seen_.end(), [&](const Seen& x) {
                return x.tag == "COM2" && x.at > t && x.at <= t + Bell_delay + Opening_slack &&
                       (x.text.rfind("Upstairs window OPEN.", 0) == 0 ||
                        x.text.rfind("Downstairs door/window OPEN.", 0) == 0);
            });
            if (!logged) problem("opening at " + at_text(t) + " of the locked house was not logged");
        }
    }

    bool uncertain_mode(double from, double to) const {
        if (within(s_.simulating, from, to)) return true;
        return std::any_of(s_.mode_keys.begin(), s_.mode_keys.end(),
                           [&](double k) { return k >= from - Key_slack && k <= to; });
    }

    // F9 and every system reset (the automatic shutoff among them) switch
    // every output off.
    void resets_clear_the_board() {
        // Pending keys run in the order of their numbers, F9 before the
        // cursor keys: near a mode key the order of the two is not known.
        for (double t : s_.clears) {
            if (uncertain_mode(t - Key_slack, t + Key_slack) || within(s_.outages, t - 0.02, t + Key_slack)) continue;
            ++tally_.clears;
            if (!board_write(t - 0.02, t + Key_slack, 0xFF, 0))
                problem("F9 at " + at_text(t) + " did not switch every output off");
        }
        for (const Seen* x : tagged("COM1")) {
            if (x->text.rfind("System reset. ", 0) != 0 || uncertain_mode(x->at - 10, x->at)) continue;
            ++tally_.resets;
            bool cleared = false;
            for (const Seen* b = &seen_.front(); b != x; ++b)
                if (b->tag == "BOARD" && b->at >= x->at - 8 && board_byte(b->text) == 0) cleared = true;
            if (!cleared) problem("system reset at " + at_text(x->at) + " without every output switched off before it");
        }
    }

    // The nightly step switches every light off: the board write it makes
    // (the last before its log line) has the four light bits clear.
    void lights_off_at_the_nightly_step() {
        for (const Seen* x : tagged("COM2")) {
            if (x->text.rfind("System OK", 0) != 0 && x->text.rfind("All lights turned off.", 0) != 0) continue;
            if (uncertain_mode(x->at - 30, x->at)) continue;
            ++tally_.nightly_steps;
            // In the transcript's order: a key served right after the step
            // can switch a light in the same hundredth of a second.
            const Seen* last = nullptr;
            for (const Seen* b = &seen_.front(); b != x; ++b)
                if (b->tag == "BOARD" && b->at >= x->at - 25) last = b;
            if (!last || (board_byte(last->text) & 0x0F) != 0)
                problem("the nightly step at " + at_text(x->at) +
                        " left a light on the board: " + (last ? last->text : std::string("no board write")));
        }
    }

    // The run's time (seconds after its start) of a HOUSE.LOG time and date.
    double run_time(const std::string& time, const std::string& date) const {
        int month = std::atoi(date.substr(0, 2).c_str()), day = std::atoi(date.substr(3, 2).c_str()),
            year = std::atoi(date.substr(6).c_str());
        double tod = std::atoi(time.substr(0, 2).c_str()) * 3600.0 + std::atoi(time.substr(3, 2).c_str()) * 60.0 +
                     std::atoi(time.substr(6, 2).c_str());
        return (days_from_civil(year, month, day) - days_from_civil(s_.year, s_.month, s_.day)) * 86400.0 + tod -
               s_.start_of_day;
    }
    static long days_from_civil(int y, int m, int d) {
        y -= m <= 2;
        long era = (y >= 0 ? y : y - 399) / 400;
        long yoe = y - era * 400;
        long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    }
    double slow_at(double t) const {
        double slow = 0;
        for (const auto& [from, seconds] : s_.broker_slow)
            if (from <= t) slow = seconds;
        return slow;
    }
    // The bridge's lives: from the start, and from each power on, to the
    // next cut.
    size_t life_of(double t) const {
        size_t life = 0;
        for (const auto& [cut, on] : s_.outages)
            if (t >= cut) ++life;
        return life;
    }

    // Every HOUSE.LOG line reaches the broker once and in order, unless it
    // was counted as dropped, or was still queued when the bridge went (a
    // power cut, the end): then no later line of that life reached it. A
    // second copy is a message the broker took and had not acknowledged
    // when its connection dropped, sent again on the next.
    void logged_lines_reach_the_broker() {
        static const std::regex stamp(
            R"re(housectl/event \{"ts":"[^"]*","time":"(\d\d:\d\d:\d\d)","date":"(\d\d-\d\d-\d{4})".*)re");
        static const std::regex dropped(R"(housectl/dropped (\d+))");
        const size_t n = entries_.size();
        std::vector<std::string> expected;
        std::vector<size_t> life(n);
        for (size_t k = 0; k < n; ++k) {
            const Entry& e = entries_[k];
            expected.push_back("housectl/event " + mqtt::event_json(e.time, e.date, classify(e.text)));
            life[k] = life_of(run_time(e.time, e.date));
        }
        std::vector<int> copies(n, 0);
        std::vector<double> taken_at(n, -1);
        std::vector<uint64_t> drops(s_.outages.size() + 1, 0);
        size_t next = 0;
        bool reconnected = false;  // since the last new line: what follows may be sent again
        for (const Seen& x : seen_) {
            if (x.tag != "MQTT") continue;
            std::smatch m;
            if (x.text == "retained housectl/status online") {
                reconnected = true;
                continue;
            }
            if (std::regex_match(x.text, m, dropped)) {
                drops[life_of(x.at)] += std::stoull(m[1]);
                tally_.broker_dropped += std::stoi(m[1]);
                continue;
            }
            if (!std::regex_match(x.text, m, stamp)) continue;
            ++tally_.broker_events;
            if (reconnected) {
                // Sent again: taken before, and its connection dropped
                // before the acknowledgement could come.
                size_t lowest = next > 4 * mqtt::Session::Inflight_limit ? next - 4 * mqtt::Session::Inflight_limit : 0;
                bool resent = false;
                for (size_t k = next; k-- > lowest;) {
                    if (expected[k] != x.text || copies[k] == 0) continue;
                    double t = taken_at[k];
                    resent = std::any_of(s_.broker_drops.begin(), s_.broker_drops.end(), [&](double d) {
                        return d >= t - 0.02 && d <= t + slow_at(t) + 0.02 && d <= x.at;
                    });
                    if (resent) ++copies[k];
                    break;
                }
                if (resent) {
                    ++tally_.broker_resent;
                    continue;
                }
            }
            auto it = std::find(expected.begin() + static_cast<long>(std::min(next, n)), expected.end(), x.text);
            if (it != expected.end()) {
                next = static_cast<size_t>(it - expected.begin());
                ++copies[next];
                taken_at[next] = x.at;
                ++next;
                reconnected = false;
                continue;
            }
            // Lines the file does not have: written while the disk failed,
            // or before the last Alt-0.
            double t = run_time(m[1], m[2]);
            if (within(s_.disk_failing, t - 1, t + 1) || (s_.last_new_logs >= 0 && t < s_.last_new_logs + Key_slack))
                continue;
            problem("the broker took a line at " + at_text(x.at) +
                    " that house.log does not have there (lost order or a second copy): " + x.text);
            return;
        }
        // What did not reach it: counted as dropped, or still queued when
        // its bridge went (no later line of that life reached the broker).
        std::vector<size_t> last_reached(drops.size(), 0);
        std::vector<bool> any_reached(drops.size(), false);
        for (size_t k = 0; k < n; ++k)
            if (copies[k] > 0 && life[k] < drops.size()) {
                last_reached[life[k]] = k;
                any_reached[life[k]] = true;
            }
        std::vector<uint64_t> missing(drops.size(), 0);
        for (size_t k = 0; k < n; ++k)
            if (copies[k] == 0 && life[k] < drops.size() && any_reached[life[k]] && k < last_reached[life[k]])
                ++missing[life[k]];
        for (size_t l = 0; l < missing.size(); ++l)
            if (missing[l] > drops[l])
                problem(std::to_string(missing[l]) + " HOUSE.LOG lines of the bridge's life " + std::to_string(l) +
                        " never reached the broker, but only " + std::to_string(drops[l]) +
                        " messages were counted as dropped");
    }

    struct Entry {
        std::string time, date, text;
    };

    const Storm& s_;
    std::vector<Seen> seen_;
    std::filesystem::path dir_;
    std::vector<std::string> texts_;  // of house.log, in order
    std::vector<Entry> entries_;      // the same lines whole
    std::vector<std::string> problems_;
    Tally tally_;

public:
    const Tally& tally() const { return tally_; }
};

}  // namespace

Storm generate(uint64_t seed, double days) {
    Storm s;
    s.seed = seed;
    Writer(s, seed).write(days);
    return s;
}

std::vector<std::string> check(const Storm& s, const std::string& transcript, const std::string& directory,
                               Tally* tally) {
    Checker checker(s, transcript, directory);
    std::vector<std::string> problems = checker.run();
    if (tally) *tally = checker.tally();
    return problems;
}

}  // namespace storm
