// The bridge's two drivers of its session: a thread that waits on the real
// link, or the link's own events one by one (the simulated house).
#include "mqtt/bridge.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "mqtt/alarm_entity.h"
#include "mqtt/discovery.h"
#include "mqtt/health_message.h"
#include "mqtt/messages.h"
#include "mqtt/session.h"
#include "platform/files.h"
#include "state/controller.h"

namespace mqtt {
namespace {

// How long the end of the program waits for the thread's goodbye.
constexpr std::chrono::milliseconds Join_time{3000};
// The discovery record holds a few dozen topics; a file far larger than
// that is read no further.
constexpr size_t Record_limit = 64 * 1024;

std::string broker_name(const Config& c) { return "MQTT broker " + c.host + ":" + std::to_string(c.port); }

bool remote_clear_on(const Config& c, const RemoteClear* remote) { return remote && !c.remote_clear_code.empty(); }

// The controller's own time: the events' time stamps come from it too.
std::string moment_of(const Controller& c) { return c.io.clock ? timestamp(c.io.clock->now()) : timestamp("", ""); }

}  // namespace

// The link and the session on it; shared with the thread, which a host
// that never answers may keep beyond the bridge.
struct Bridge::Network {
    Network(std::unique_ptr<BrokerLink> own, BrokerLink& l, const Config& c, size_t capacity, SystemLog* log,
            double divisor, RemoteClear* remote)
        : owned(std::move(own)),
          link(l),
          gate(remote_clear_on(c, remote) ? std::make_optional<RemoteClearGate>(c.remote_clear_code, *remote, log)
                                          : std::nullopt),
          session(l, c.prefix, broker_name(c), capacity, log, divisor, gate ? &*gate : nullptr) {}

    // The thread's loop: a step, then a wait until the next one is due or
    // the link has something to tell.
    void run() {
        link.listen([this](const BrokerEvent& e) { session.on_event(e); });
        while (!session.finished()) {
            double now = link.now();
            double next = session.step(now);
            if (session.finished()) break;
            link.wait(next - now);
        }
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        ended_cv.notify_all();
    }

    std::unique_ptr<BrokerLink> owned;
    BrokerLink& link;
    std::optional<RemoteClearGate> gate;  // the link's side's alone
    Session session;
    bool stepped = false;
    std::mutex mutex;
    bool ended = false;
    std::condition_variable ended_cv;
};

std::unique_ptr<Bridge> Bridge::threaded(const Config& config, std::unique_ptr<BrokerLink> link, Files& files,
                                         size_t capacity, SystemLog* log, double backoff_divisor, RemoteClear* remote) {
    BrokerLink& l = *link;
    auto network = std::make_shared<Network>(std::move(link), l, config, capacity, log, backoff_divisor, remote);
    std::unique_ptr<Bridge> bridge(new Bridge(config, network, files));
    bridge->thread_ = std::thread([network] { network->run(); });
    return bridge;
}

std::unique_ptr<Bridge> Bridge::stepped(const Config& config, BrokerLink& link, Files& files, SystemLog* log,
                                        size_t capacity, RemoteClear* remote) {
    auto network = std::make_shared<Network>(nullptr, link, config, capacity, log, 1, remote);
    network->stepped = true;
    std::unique_ptr<Bridge> bridge(new Bridge(config, network, files));
    Bridge* b = bridge.get();
    link.listen([b](const BrokerEvent& e) {
        b->network_->session.on_event(e);
        b->drive();
    });
    b->drive();
    return bridge;
}

Bridge::Bridge(const Config& config, std::shared_ptr<Network> network, Files& files)
    : network_(std::move(network)),
      prefix_(config.prefix),
      discovery_(config.discovery),
      panel_(network_->gate ? panel_for_code(config.remote_clear_code) : AlarmPanel::read_only),
      files_(files) {
    record_known_ = files_.read_start(Discovery_record_file, record_, Record_limit);
    // Without discovery there is nothing to wait for: whatever an earlier
    // run announced is taken back at once.
    if (!discovery_) announce({});
}

void Bridge::drive() {
    BrokerLink& link = network_->link;
    double now = link.now();
    double next = network_->session.step(now);
    if (next != Session::Never) link.wait(next - now);
}

Bridge::~Bridge() {
    if (network_->stepped) {
        network_->link.listen(nullptr);
        if (network_->session.finished()) settle_record();
        return;
    }
    bool ended;
    {
        std::unique_lock<std::mutex> lock(network_->mutex);
        network_->session.request_stop();
        network_->link.wake();
        ended = network_->ended_cv.wait_for(lock, Join_time, [this] { return network_->ended; });
    }
    // A thread still caught in a connection attempt (a host that does not
    // answer) is left to finish on its own: the program is ending.
    if (ended) {
        thread_.join();
        settle_record();
    } else {
        thread_.detach();
    }
}

void Bridge::goodbye() {
    network_->session.request_stop();
    drive();
}

bool Bridge::finished() const { return network_->session.finished(); }

void Bridge::send(Message m) {
    network_->session.push(std::move(m));
    network_->link.wake();
}

bool Bridge::connected() const { return network_->session.connected(); }

void Bridge::announce(const std::vector<Message>& docs) {
    DiscoveryPlan plan = plan_discovery(prefix_, docs, record_known_ ? &record_ : nullptr);
    // Written before anything is sent: a run that ends half-way still
    // leaves the next one all it must take back.
    files_.replace(Discovery_record_file, plan.record);
    record_known_ = true;
    record_ = plan.record;
    settled_record_ = plan.settled_record;
    settled_ = false;
    generation_ = network_->session.set_plan(std::move(plan.messages));
    network_->link.wake();
}

void Bridge::settle_record() {
    if (settled_ || network_->session.confirmed_generation() != generation_) return;
    settled_ = true;
    if (settled_record_ == record_) return;
    files_.replace(Discovery_record_file, settled_record_);
    record_ = settled_record_;
}

void Bridge::event_logged(const std::string& time, const std::string& date, const Event& event) {
    send({event_topic(prefix_), event_json(time, date, event), false});
}

void Bridge::alive() {
    if (network_->session.alive(network_->link.now())) network_->link.wake();
}

void Bridge::cycle_ended(const Controller& c) {
    settle_record();
    // The fields are compared, the document is built only when one changed.
    State state = state_of(c);
    if (last_state_ == state) return;
    send({state_topic(prefix_), with_timestamp(state_json(state), moment_of(c)), true});
    last_state_ = state;
}

void Bridge::temperatures_read(const Controller& c) {
    // A place is announced once it has been measured; one never measured
    // in this run has no entity, and no series of invented values.
    if (discovery_) {
        Places places = places_ | measured_places(c);
        if (!announced_ || places != places_) {
            announced_ = true;
            places_ = places;
            announce(discovery_messages(prefix_, places_, panel_));
        }
    }
    send({temperature_topic(prefix_), with_timestamp(temperature_json(c), moment_of(c)), true});
}

void Bridge::health_changed(const Controller& c) { send({health_topic(prefix_), health_json(c), true}); }

}  // namespace mqtt
