#include "house/house.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "console/screen.h"
#include "core/core.h"
#include "mqtt/messages.h"
#include "mqtt/session.h"
#include "temperature/temperature.h"
#include "platform/posix/posix.h"

namespace sim {

std::string stamp(double s) {
    // The small addition keeps floor() from losing a hundredth to binary rounding: 0.29 * 100
    // comes out just below 29. Hours wrap, so 86400 s gives "00:00:00.00".
    long hundredths = static_cast<long>(std::floor(s * 100.0 + 1e-6));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld.%02ld", hundredths / 360000 % 24, hundredths / 6000 % 60,
                  hundredths / 100 % 60, hundredths % 100);
    return buf;
}

namespace {

// The day after year-month-day.
void next_date(int& year, int& month, int& day) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // The leap test adds 1 to February's 28: the day after 02-28 is 02-29 in 2024 but 03-01 in
    // 2023.
    if (++day <= days[month - 1] + (month == 2 && leap)) return;
    day = 1;
    if (++month <= 12) return;
    month = 1;
    ++year;
}

// Unwind the controller at a power cut, and the wait for power when it
// comes back.
struct PowerCut {};
struct PowerOn {};

// A sort key, 2024-03-05 giving 20240305; good for comparing dates, not for counting days between
// them.
long date_order(int year, int month, int day) { return (year * 100L + month) * 100 + day; }

std::string date_line(int year, int month, int day) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "DATE %02d-%02d-%04d", month, day, year);
    return buf;
}

}  // namespace

House::House(int year, int month, int day, double seconds)
    : clock(year, month, day, seconds),
      bus(&clock),
      board([this](const std::string& l) { record(l); }),
      x10([this](const std::string& l) { record(l); }),
      serial([this](const std::string& l) { record(l); }),
      printer([this](const std::string& l) { record(l); }),
      speaker([this](const std::string& l) { record(l); }),
      shell([this](const std::string& l) { record(l); }),
      ad_card(sensors_as_calibrated(LM335_calibration),
              [this](int input) { return lm335_degrees[static_cast<size_t>(input)]; }),
      broker(clock, [this](const std::string& l) { record(l); }),
      directory(posix::make_files()),
      durable(*directory, clock),
      disk(durable),
      controller(platform()),
      named_year_(year),
      named_month_(month),
      named_day_(day) {
    bus.attach(&board);
    if (const char* dir = std::getenv("HOUSE_TRANSCRIPT_DIR")) {
        // One file per house of the process, in the order they are made;
        // a second process of the same name appends to the same files.
        static int made = 0;
        const char* self = program_invocation_short_name;
        std::string name = std::string(dir) + "/" + self + "-" + std::to_string(made++) + ".txt";
        dump_ = std::fopen(name.c_str(), "a");
    }
}

House::~House() {
    if (dump_) std::fclose(dump_);
}

Platform House::platform() {
    Platform p;
    p.console = &console;
    p.keyboard = &keys;
    p.files = &disk;
    p.clock = &clock;
    p.speaker = &speaker;
    p.ports = &bus;
    p.joystick = &joystick;
    p.serial = &serial;
    p.printer = &printer;
    p.shell = &shell;
    p.system_log = &system_log;
    return p;
}

void House::x10_at(uint16_t address) {
    // Detached before the address changes, so a second call moves the device instead of attaching
    // it twice.
    x10_absent();
    x10.set_address(address);
    bus.attach(&x10);
    x10_attached_ = true;
}

void House::x10_absent() {
    bus.detach(&x10);
    x10_attached_ = false;
}

void House::ad_card_present() {
    if (!ad_card_attached_) bus.attach(&ad_card);
    ad_card_attached_ = true;
}

void House::ad_card_absent() {
    // A card put back later is a sound one.
    ad_card.stuck = false;
    ad_card.reported_input = -1;
    bus.detach(&ad_card);
    ad_card_attached_ = false;
}

void House::lm335(const std::array<double, 4>& degrees) {
    // The card's callback reads this array when asked, so new degrees count even while the card is
    // already attached.
    lm335_degrees = degrees;
    ad_card_present();
}

void House::game_port_counts(const std::array<int, 4>& counts) {
    game_port.counts = counts;
    if (!game_port_attached_) bus.attach(&game_port);
    game_port_attached_ = true;
}

// The offset counts from the present moment, not from midnight: 5 given at 100 s elapsed acts at
// 105.
void House::at(double offset, std::function<void(House&)> action) {
    double start = clock.elapsed();
    clock.at(start + offset, [this, action = std::move(action)] { action(*this); });
}

void House::press(const std::string& key_name) {
    KeyPress key;
    // Checked before the power, so a misspelt key throws even in an outage, when a valid one is
    // just dropped.
    if (!parse_key(key_name, key)) throw std::invalid_argument("unknown key " + key_name);
    if (powered_) keys.press(key);
}

void House::set_clock_forward(double seconds) {
    clock.set_forward(seconds);
    ClockReading now = clock.now();
    // Names the new date directly: a jump over several days gives one DATE line, not one for each
    // midnight skipped.
    if (date_order(now.year, now.month, now.day) != date_order(named_year_, named_month_, named_day_))
        name_date(now, stamp(now.seconds));
}

void House::broker_state(Broker::State state) {
    broker.set_state(state);
    if (broker_configured_) return;
    broker_configured_ = true;
    if (powered_) start_bridge();
}

void House::broker_slow(double seconds) {
    broker.set_slow(seconds);
    broker_state(broker.state());
}

void House::broker_publish(const std::string& topic, const std::string& payload, bool retained) {
    broker_state(broker.state());
    broker.publish_from_client(topic, payload, retained);
}

void House::start_bridge() {
    mqtt::Config c;
    c.host = "broker";
    c.port = 1883;
    c.discovery = broker_discovery_;
    c.remote_clear_code = broker_remote_clear_code_;
    broker.set_will(mqtt::status_topic(c.prefix), "offline");
    bridge = mqtt::Bridge::stepped(c, broker, disk, &system_log, mqtt::Bridge::Default_capacity, &remote_clear);
    controller.publisher = bridge.get();
    if (!c.remote_clear_code.empty()) controller.io.remote_clear = &remote_clear;
}

void House::bridge_goodbye() {
    if (!bridge) return;
    ended_ = true;
    bridge->goodbye();
    // At most the goodbye's own time, and a little for the last steps.
    clock.stop_at(clock.elapsed() + mqtt::Session::Goodbye_time + 0.5);
    try {
        clock.advance_to(clock.elapsed());
        while (!bridge->finished()) clock.advance_to(clock.elapsed() + 0.01);
    } catch (const Stop&) {
    }
}

void House::power_cut() {
    if (!powered_) return;
    record("POWER cut");
    // The bridge goes with the controller, and its queue with it; the
    // broker sees the connection break.
    if (bridge) {
        broker.connection_broken();
        controller.publisher = nullptr;
        bridge.reset();
    }
    durable.cut();
    board.set_latch(0);
    keys = Keys();
    remote_clear.take();  // a clear asked for and not yet taken goes too
    powered_ = false;
    // Once the moment's other changes are made, the controller stops where
    // it stands.
    clock.at(clock.elapsed(), [] { throw PowerCut{}; });
}

void House::power_on() {
    // Only wait_for_power catches PowerOn; without this check, one raised with the power already
    // on would escape run().
    if (powered_) return;
    record("POWER on");
    powered_ = true;
    clock.at(clock.elapsed(), [] { throw PowerOn{}; });
}

bool House::wait_for_power() {
    try {
        clock.advance_to(std::numeric_limits<double>::infinity());
    } catch (const PowerOn&) {
        // The same program, wired as before, starts afresh: on the house's
        // own disk, not through what the controller that is gone put in
        // front of it.
        Platform io = controller.io;
        io.files = &disk;
        Controller fresh(io);
        fresh.publisher = controller.publisher;
        controller = std::move(fresh);
        if (broker_configured_) start_bridge();
        return true;
    } catch (const Stop&) {
    }
    return false;
}

bool House::run(double seconds) {
    clock.stop_at(clock.elapsed() + seconds);
    for (;;) {
        try {
            exit_status = start_up(controller, start_error);
            break;
        } catch (const PowerCut&) {
            if (wait_for_power()) continue;
        } catch (const Stop&) {
        }
        // A midnight at the very end is named although nothing followed it.
        name_date();
        return false;
    }
    if (exit_status != 0) return false;  // start-up failed: COM1 did not open
    bridge_goodbye();
    record("EXIT");
    return true;
}

void House::record(const std::string& line) {
    name_date();
    write(stamp(clock.seconds_of_day()) + " " + line);
}

void House::name_date() {
    ClockReading now = clock.now();
    long today = date_order(now.year, now.month, now.day);
    if (today < date_order(named_year_, named_month_, named_day_)) {
        // The clock was set back other than through set_clock_forward.
        name_date(now, stamp(now.seconds));
        return;
    }
    // Each midnight since, one of a day that showed nothing included.
    while (date_order(named_year_, named_month_, named_day_) < today) {
        // From 02-28-2023 to 03-02-2023 this writes DATE 03-01-2023 and DATE 03-02-2023, both
        // stamped midnight.
        next_date(named_year_, named_month_, named_day_);
        write(stamp(0) + " " + date_line(named_year_, named_month_, named_day_));
    }
}

void House::name_date(const ClockReading& date, const std::string& at) {
    named_year_ = date.year;
    named_month_ = date.month;
    named_day_ = date.day;
    write(at + " " + date_line(date.year, date.month, date.day));
}

void House::write(std::string stamped) {
    if (echo) std::fprintf(echo, "%s\n", stamped.c_str());
    if (dump_) std::fprintf(dump_, "%s\n", stamped.c_str());
    // The move comes last because both prints above still need the text.
    if (keep_transcript) transcript.push_back(std::move(stamped));
}

void House::record_screen() {
    // The whole screen is one transcript entry under one stamp; the bars make trailing blanks
    // visible.
    std::string entry = "SCREEN";
    for (const std::string& row : screen_rows()) entry += "\n|" + row + "|";
    record(entry);
}

std::vector<std::string> House::lines(const std::string& tag) const {
    std::vector<std::string> out;
    // The tag must start right after the stamp and matches as a prefix. The size test comes first
    // because compare() throws when its start lies beyond the end.
    for (const std::string& l : transcript)
        if (l.size() > Stamp_width && l.compare(Stamp_width, tag.size(), tag) == 0) out.push_back(l);
    return out;
}

std::vector<std::string> House::screen_rows() const {
    std::vector<std::string> rows;
    // Rows count from 1, and the page read is the one on view.
    for (int r = 1; r <= Screen_rows; ++r) rows.push_back(row_text(controller.screen, controller.screen.view_page, r));
    return rows;
}

}  // namespace sim
