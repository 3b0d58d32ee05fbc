/*
 * Moves virtual time along and plays the controller's devices against it. The time line advances
 * when the program waits for ticks, reads a port through a bus that has a clock, or advances it
 * directly; actions that fall due run inside that call, and the end of the run leaves it as a
 * thrown Stop. Output goes one of two ways: recorders turn it into text lines for a Sink, while
 * the file-backed serial lines and the disk pass bytes to a Files object they do not own.
 */
#include "platform/sim/sim.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace sim {
namespace {

// Days from 1970-01-01 to a civil date, and back.
long days_from_civil(int y, int m, int d) {
    // Years are counted from March, so a leap day is the last day of its year and shifts no month
    // after it.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is moved down by 399 first to get the
    // floor: year -1 is in era -1, not 0.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days. 2000-03-01 has era 5 and doe 0, so it gives 730485 - 719468 =
    // 11017.
    return era * 146097 + doe - 719468;
}

void civil_from_days(long z, int& y, int& m, int& d) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    // Leap days come off before the division by 365, or the era's last day would fall in year 400:
    // 146096 - 100 + 4 - 1 = 145999 gives 399.
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Bytes are held until a CR LF completes a line, however the writes are cut: "A\r" then "\nB"
// records "A" and keeps "B". An unfinished line is never recorded. `lost_` refers to the flag in
// the RecordedSerial that opened the line, which must outlive it.
class RecordedLine : public SerialLine {
public:
    RecordedLine(std::string tag, Sink sink, const bool& lost)
        : tag_(std::move(tag)), sink_(std::move(sink)), lost_(lost) {}
    bool write(const std::string& bytes) override {
        if (lost_) return false;
        pending_ += bytes;
        size_t end;
        while ((end = pending_.find("\r\n")) != std::string::npos) {
            sink_(tag_ + " " + escape(pending_.substr(0, end)));
            pending_.erase(0, end + 2);
        }
        return true;
    }

private:
    std::string tag_;
    Sink sink_;
    const bool& lost_;
    std::string pending_;
};

class FileLine : public SerialLine {
public:
    FileLine(Files& files, std::string name) : files_(files), name_(std::move(name)) {}
    bool write(const std::string& bytes) override { return files_.append(name_, bytes); }

private:
    Files& files_;
    std::string name_;
};

}  // namespace

VirtualClock::VirtualClock(int year, int month, int day, double seconds)
    : start_day_(days_from_civil(year, month, day)),
      t_(seconds),
      stop_at_(std::numeric_limits<double>::infinity()),
      due_(stop_at_) {}

// The result refers to the one kept Split, so the next call with another reading overwrites it:
// copy what must last. The initial NaN reading equals nothing, which makes the first call compute.
const VirtualClock::Split& VirtualClock::split(double r) const {
    if (r != split_.reading) {
        // More than a second away from the last day's midnights, r / 86400
        // lies well inside that day and has its floor.
        if (!(r > split_.midnight + 1 && r < split_.midnight + 86399)) {
            split_.day = std::floor(r / 86400.0);
            split_.midnight = 86400.0 * split_.day;
        }
        split_.reading = r;
        split_.seconds = r - split_.midnight;
        split_.ticks = static_cast<uint32_t>(std::floor(split_.seconds * Ticks_per_second));
    }
    return split_;
}

double VirtualClock::seconds_of_day() { return split(reading()).seconds; }

ClockReading VirtualClock::now() {
    ClockReading r;
    const Split& s = split(reading());
    double day = s.day;
    if (day != read_day_) {
        civil_from_days(start_day_ + static_cast<long>(day), read_year_, read_month_, read_day_of_month_);
        read_day_ = day;
    }
    r.year = read_year_;
    r.month = read_month_;
    r.day = read_day_of_month_;
    r.seconds = s.seconds;
    long whole = static_cast<long>(std::floor(r.seconds));
    r.hour = static_cast<int>(whole / 3600);
    r.minute = static_cast<int>(whole / 60 % 60);
    r.second = static_cast<int>(whole % 60);
    return r;
}

uint32_t VirtualClock::ticks() { return split(reading()).ticks; }

double VirtualClock::to_next_tick(uint32_t last, double now) const {
    double day_start = split(now).midnight;
    double next = day_start + (static_cast<double>(last) + 1) / Ticks_per_second;
    // The counter restarts at midnight, so the day's last tick is cut short there.
    if (next - day_start >= 86400.0) next = day_start + 86400.0;
    // Rounding can leave the counter unchanged at the boundary: nudge on.
    if (next <= now) next = now + 1e-9;
    return next - now;
}

void VirtualClock::wait_tick_change(uint32_t last) {
    // A clock set since `last` was read has changed the counter already.
    if (ticks() != last) return;
    // The distance is worked out on the clock's reading but applied to the time line; both move at
    // the same rate. Rounding may stop just short of the boundary, hence the small steps after it.
    advance_to(t_ + to_next_tick(last, reading()));
    while (ticks() == last) advance_to(t_ + 1e-6);
}

uint32_t VirtualClock::ticks_at(double t) const { return split(t + offset_).ticks; }

double VirtualClock::quiet_change(uint32_t last, double t) const {
    if (ticks_at(t) != last) return t;
    // Taking the larger value mirrors advance_to, which never moves the time line back.
    t = std::max(t, t + to_next_tick(last, t + offset_));
    while (ticks_at(t) == last) t = std::max(t, t + 1e-6);
    return t;
}

// Returns how many changes went by, from 1 to n; fewer than n means something was due and the
// caller should look before waiting on.
int VirtualClock::wait_tick_changes(uint32_t last, int n) {
    // With the clock never set, each change lands exactly on its tick's
    // boundary (the difference of two close times is exact), so when
    // nothing is due and no midnight comes between, the n-th change is found
    // at once, nudged on as waiting would nudge it.
    static const uint32_t Last_tick_of_day = static_cast<uint32_t>(std::floor(86400.0 * Ticks_per_second));
    // For last = 100 and n = 5 the wait ends where tick 104 gives way to 105. If something is due
    // by then, the loop below finds the change it falls in.
    if (n >= 2 && offset_ == 0 && ticks() == last && last + static_cast<uint32_t>(n) <= Last_tick_of_day) {
        const uint32_t final_from = last + static_cast<uint32_t>(n) - 1;
        double day_start = split(t_).midnight;
        double t = std::max(t_, day_start + (static_cast<double>(final_from) + 1) / Ticks_per_second);
        while (ticks_at(t) == final_from) t = std::max(t, t + 1e-6);
        if (t < due_) {
            t_ = t;
            return n;
        }
    }
    for (int passed = 1;; ++passed) {
        double t = quiet_change(last, t_);
        // Something due on the way: this change is waited as usual, and
        // the waiter looks at what it brought.
        if (passed >= n || t >= due_) {
            wait_tick_change(last);
            return passed;
        }
        // Set directly, without advance_to: t lies before due_, so there is no action to run and
        // no stop to throw.
        t_ = t;
        last = ticks();
    }
}

// Actions for the same time run in the order they were added. One whose time has passed runs at
// the next advance, without turning the clock back.
void VirtualClock::at(double when, std::function<void()> action) {
    actions_.emplace(when, std::move(action));
    due_ = std::min(due_, when);
}

void VirtualClock::stop_at(double at) {
    stop_at_ = at;
    // Recomputed in full, since a stop moved later must be able to raise due_.
    find_due();
}

void VirtualClock::find_due() { due_ = actions_.empty() ? stop_at_ : std::min(stop_at_, actions_.begin()->first); }

void VirtualClock::advance_to(double target) {
    for (;;) {
        auto it = actions_.begin();
        // An action due exactly at the stop still runs.
        double limit = std::min(target, stop_at_);
        if (it == actions_.end() || it->first > limit) break;
        if (it->first > t_) t_ = it->first;
        // The action is taken out and due_ brought up to date before it runs, because it may
        // itself schedule actions, move the stop or let time pass. For the same reason the loop
        // looks up the first action afresh each time.
        auto action = std::move(it->second);
        actions_.erase(it);
        find_due();
        action();
    }
    // Reaching the stop exactly does not throw; only going beyond it does, with the clock left at
    // the stop.
    if (target > stop_at_) {
        t_ = std::max(t_, stop_at_);
        throw Stop{};
    }
    t_ = std::max(t_, target);
}

std::string escape(const std::string& text) {
    std::string out;
    // Unsigned, so that bytes from 128 up are not taken for negative control codes; they pass
    // through unchanged.
    for (unsigned char ch : text) {
        if (ch == '\n') out += "\\n";
        else if (ch == '\r') out += "\\r";
        else if (ch == '\t') out += "\\t";
        else if (ch < 32 || ch == 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", ch);
            out += buf;
        } else out += static_cast<char>(ch);
    }
    return out;
}

uint8_t Bus::in(uint16_t port) {
    // Time passes before the device is asked, so the value read reflects actions due by then. This
    // call can throw Stop.
    if (clock_) clock_->pass(Port_read_seconds);
    for (BusDevice* d : devices_)
        if (d->claims(port)) return d->in(port);
    return 255;
}

void Bus::out(uint16_t port, uint8_t value) {
    for (BusDevice* d : devices_)
        if (d->claims(port)) return d->out(port, value);
}

// The bus holds bare pointers, so a device must be detached before it is destroyed if the bus is
// still used.
void Bus::detach(BusDevice* device) { devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end()); }

void Board::out(uint16_t port, uint8_t value) {
    if (port != 896) return;  // the sensor input takes no writes
    latch_ = value;
    std::string bits;
    // Highest bit first: 5 is recorded as 00000101.
    for (int b = 7; b >= 0; --b) bits += (value >> b & 1) ? '1' : '0';
    sink_("BOARD " + bits);
}

bool Keys::poll(KeyPress& key) {
    // The hint is cleared only by a poll that finds the queue empty; `key` is then left as it was.
    if (queue_.empty()) return may_have_keys_ = false;
    key = queue_.front();
    queue_.pop_front();
    return true;
}

bool parse_key(const std::string& name, KeyPress& key) {
    // Reset before anything is matched, so an unknown name also clears the caller's key.
    key = KeyPress{};
    std::string n = name;
    std::string lower = n;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (lower == "shift-f10") {
        key.kind = KeyKind::Function;
        key.code = 10;
        key.shift = true;
        return true;
    }
    // F1..F10 exactly as written on the keys: no leading zeros.
    if (lower == "f10" || (lower.size() == 2 && lower[0] == 'f' && lower[1] >= '1' && lower[1] <= '9')) {
        key.kind = KeyKind::Function;
        key.code = lower == "f10" ? 10 : lower[1] - '0';
        return true;
    }
    if (lower == "up") { key.kind = KeyKind::Up; return true; }
    if (lower == "down") { key.kind = KeyKind::Down; return true; }
    if (lower == "left") { key.kind = KeyKind::Left; return true; }
    if (lower == "right") { key.kind = KeyKind::Right; return true; }
    if (lower == "enter") { key.code = 13; key.scan = 0x1C; return true; }
    if (lower == "space") { key.code = ' '; key.scan = 0x39; return true; }
    // The character comes from the lowercased name, so alt-A and alt-a give the same key.
    auto alt_char = [&](const std::string& rest) -> bool {
        if (rest.size() != 1 || !std::isalnum(static_cast<unsigned char>(rest[0]))) return false;
        key.code = rest[0];
        key.scan = scan_code_of(rest[0]);
        key.alt = true;
        return true;
    };
    if (lower.rfind("alt-", 0) == 0) return alt_char(lower.substr(4));
    if (lower == "ctrl-alt-1") {
        alt_char("1");
        key.ctrl = true;
        return true;
    }
    if (lower == "shift-alt-1") {
        // The code is the shifted character, while the scan code stays that of the key 1.
        key.code = '!';
        key.scan = scan_code_of('1');
        key.alt = true;
        key.shift = true;
        return true;
    }
    // Uses the name as written, since case matters here: A and a differ in code.
    if (n.size() == 1 && n[0] > 32 && n[0] < 127) {
        bool shift = false;
        key.code = n[0];
        key.scan = scan_code_of(n[0], &shift);
        key.shift = shift;
        return true;
    }
    return false;
}

std::unique_ptr<SerialLine> RecordedSerial::open(int n, std::string& error) {
    // The range check also keeps n a valid index into `lost`. Absence counts only at opening; a
    // line already open follows `lost`.
    if ((n == 1 && com1_absent) || (n == 2 && com2_absent) || n < 1 || n > 2) {
        error = "COM" + std::to_string(n) + " cannot be opened";
        return nullptr;
    }
    return std::make_unique<RecordedLine>("COM" + std::to_string(n), sink_, lost[n]);
}

std::unique_ptr<SerialLine> FileSerial::open(int n, std::string& error) {
    if (n < 1 || n > 2) {
        error = "no such serial line";
        return nullptr;
    }
    return std::make_unique<FileLine>(files_, file_name(n));
}

bool RecordedPrinter::print(const std::string& line) {
    if (absent || jammed) return false;
    // Trailing line ends are dropped, so "text\r\n" and "text" record alike.
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    sink_("PRINTER " + escape(text));
    return true;
}

bool Disk::append(const std::string& name, const std::string& bytes, bool durable) {
    return state_ == DiskState::ok && directory_.append(name, bytes, durable);
}

bool Disk::replace(const std::string& name, const std::string& bytes) {
    return state_ == DiskState::ok && directory_.replace(name, bytes);
}

// Follows the state at the time of asking, not at the failure: once the disk is ok again, the
// directory's own last fault shows.
FileFault Disk::last_fault() const {
    switch (state_) {
    case DiskState::full:
        return FileFault::full;
    case DiskState::readonly:
        return FileFault::not_writable;
    default:
        return directory_.last_fault();
    }
}

// A full disk still allows deletes.
bool Disk::remove(const std::string& name) { return state_ != DiskState::readonly && directory_.remove(name); }

int Disk::remove_matching(const std::string& prefix, const std::string& suffix) {
    return state_ == DiskState::readonly ? 0 : directory_.remove_matching(prefix, suffix);
}

}  // namespace sim
