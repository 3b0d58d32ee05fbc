// The bridge's network thread around libmosquitto: connection, backoff,
// publishing from the queue with a bounded number of messages in flight,
// and the goodbye.
#include "mqtt/bridge.h"

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "mqtt/certificates.h"
#include "mqtt/discovery.h"
#include "mqtt/health_message.h"
#include "mqtt/messages.h"
#include "platform/files.h"
#include "state/controller.h"

namespace mqtt {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int Keepalive_seconds = 60;
// The socket is looked after this often while nothing happens, so the
// keepalive ping goes out well before the broker's patience (one and a half
// keepalives) runs out.
constexpr int Idle_poll_ms = 10000;
constexpr int First_backoff_ms = 1000;
constexpr int Longest_backoff_ms = 10000;
// Test-only: HOUSECTL_MQTT_TEST_SHORT_BACKOFF=1 divides both by 20, so that
// a test of a broker outage waits tenths of a second for the bridge to come
// back, not seconds. Not for a house: it only makes the attempts more often.
constexpr int Short_backoff_divisor = 20;

int backoff_divisor() {
    const char* v = std::getenv("HOUSECTL_MQTT_TEST_SHORT_BACKOFF");
    return v && std::strcmp(v, "1") == 0 ? Short_backoff_divisor : 1;
}
// Messages handed to the client library and not yet acknowledged.
constexpr int Inflight_limit = 16;
// How long the end of the program waits for the goodbye.
constexpr milliseconds Goodbye_time{1500};
constexpr milliseconds Join_time{3000};
constexpr int Qos = 1;
// The discovery record holds a few dozen topics; a file far larger than
// that is read no further.
constexpr size_t Record_limit = 64 * 1024;

std::once_flag library_once;

}  // namespace

struct Bridge::Link {
    explicit Link(const Config& c, size_t capacity) : config(c), outbox(capacity) {}

    Config config;
    mosquitto* mosq = nullptr;
    int wake_fd = -1;

    // Shared with the controller's thread, under `mutex`.
    std::mutex mutex;
    Outbox outbox;
    bool stopping = false;
    bool ended = false;
    std::condition_variable ended_cv;
    std::atomic<bool> session{false};
    // The discovery documents and take-backs to send; the generation counts
    // the announcements.
    std::vector<Message> plan;
    uint64_t plan_generation = 0;
    // The newest plan the broker has acknowledged whole.
    std::atomic<uint64_t> confirmed_generation{0};

    // The network thread's own.
    bool fresh = false;     // CONNACK accepted, "online" not yet sent
    bool refused = false;   // CONNACK refused
    int inflight = 0;
    uint64_t unreported_drops = 0;
    uint64_t sent_generation = 0;  // of the plan sent in this session
    uint64_t awaited_generation = 0;
    std::set<int> awaited;  // message ids of that plan not yet acknowledged
    // The system log, and what it was last told of the broker ("" before
    // the first attempt, then "ok" or the reason it is not).
    SystemLog* log = nullptr;
    std::string broker_state;
    // Why the last TLS handshake failed, when the library said.
    std::string tls_failure;
    // How the last round of the socket failed, and the errno it left.
    int socket_rc = MOSQ_ERR_SUCCESS;
    int socket_errno = 0;

    // One line when the broker's state changes, none while it stays.
    void note_broker(const std::string& state) {
        if (state == broker_state) return;
        std::string broker = "MQTT broker " + config.host + ":" + std::to_string(config.port);
        if (log && state == "ok" && !broker_state.empty())
            log->write(LogSeverity::notice, broker + ": ok again (" + broker_state + ")");
        else if (log && state != "ok")
            log->write(LogSeverity::warning, broker + ": " + state);
        broker_state = state;
    }

    // Why a connection attempt failed, for note_broker.
    std::string connect_failure(int rc, int error) {
        if (rc == MOSQ_ERR_TLS) {
            std::string why = tls_failure.empty() ? "TLS handshake failed" : tls_failure;
            tls_failure.clear();
            return why;
        }
        if (rc == MOSQ_ERR_ERRNO) return std::string("unreachable (") + std::strerror(error) + ")";
        return std::string("unreachable (") + mosquitto_strerror(rc) + ")";
    }

    void wake() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_fd, &one, sizeof one);
    }
    bool stop_requested() {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }
    void drain_wake() {
        uint64_t n;
        [[maybe_unused]] ssize_t r = ::read(wake_fd, &n, sizeof n);
    }

    bool publish(const std::string& topic, const std::string& payload, bool retain, int* mid = nullptr) {
        int rc = mosquitto_publish(mosq, mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), Qos,
                                   retain);
        if (rc != MOSQ_ERR_SUCCESS) return false;
        ++inflight;
        return true;
    }

    bool plan_due() {
        std::lock_guard<std::mutex> lock(mutex);
        return plan_generation != sent_generation;
    }

    // The discovery plan, whole, once per session and again when it
    // changes.
    bool send_plan() {
        std::vector<Message> messages;
        uint64_t generation;
        {
            std::lock_guard<std::mutex> lock(mutex);
            generation = plan_generation;
            if (generation == sent_generation) return true;
            messages = plan;
        }
        awaited.clear();
        for (const Message& m : messages) {
            int mid = 0;
            if (!publish(m.topic, m.payload, m.retain, &mid)) return false;
            awaited.insert(mid);
        }
        sent_generation = awaited_generation = generation;
        if (awaited.empty()) confirmed_generation = generation;
        return true;
    }

    void acknowledged(int mid) {
        if (inflight > 0) --inflight;
        if (awaited.erase(mid) && awaited.empty()) confirmed_generation = awaited_generation;
    }

    // What the new session owes first, then the queue, while room in flight.
    bool send_pending() {
        const std::string& prefix = config.prefix;
        if (fresh) {
            if (!publish(status_topic(prefix), "online", true)) return false;
            fresh = false;
            sent_generation = 0;
        }
        if (!send_plan()) return false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            unreported_drops += outbox.take_dropped();
        }
        if (unreported_drops > 0) {
            if (!publish(dropped_topic(prefix), std::to_string(unreported_drops), false)) return false;
            unreported_drops = 0;
        }
        while (inflight < Inflight_limit) {
            Message m;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!outbox.pop(m)) break;
            }
            if (!publish(m.topic, m.payload, m.retain)) {
                std::lock_guard<std::mutex> lock(mutex);
                outbox.put_back(std::move(m));
                return false;
            }
        }
        return true;
    }

    // One round of the socket: wait for it or for a wake-up, then read,
    // write and keep alive. False once the connection is gone.
    bool pump(int timeout_ms) {
        int sock = mosquitto_socket(mosq);
        if (sock < 0) return false;
        pollfd fds[2] = {{sock, static_cast<short>(POLLIN | (mosquitto_want_write(mosq) ? POLLOUT : 0)), 0},
                         {wake_fd, POLLIN, 0}};
        int n = ::poll(fds, 2, timeout_ms);
        if (n < 0 && errno != EINTR) return false;
        if (fds[1].revents & POLLIN) drain_wake();
        int rc = MOSQ_ERR_SUCCESS;
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) rc = mosquitto_loop_read(mosq, 1);
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq)) rc = mosquitto_loop_write(mosq, 1);
        if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq);
        socket_rc = rc;
        socket_errno = errno;
        return rc == MOSQ_ERR_SUCCESS && !refused;
    }

    // Waits `ms` or until told to stop; true when told to stop.
    bool rest(int ms) {
        auto end = Clock::now() + milliseconds(ms);
        for (;;) {
            if (stop_requested()) return true;
            auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{wake_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) > 0) drain_wake();
        }
    }

    // The end while connected: what is queued, then "offline", each
    // acknowledged or the time is up, then the disconnection.
    void goodbye() {
        auto end = Clock::now() + Goodbye_time;
        bool offline_sent = false;
        while (Clock::now() < end && session) {
            bool queue_empty;
            {
                std::lock_guard<std::mutex> lock(mutex);
                queue_empty = outbox.empty();
            }
            if (!queue_empty || fresh || plan_due()) {
                if (!send_pending()) break;
            } else if (!offline_sent) {
                if (!publish(status_topic(config.prefix), "offline", true)) break;
                offline_sent = true;
            } else if (inflight == 0) {
                break;
            }
            if (!pump(50)) break;
        }
        if (!session) return;
        mosquitto_disconnect(mosq);
        while (Clock::now() < end && mosquitto_socket(mosq) >= 0 && pump(50)) {
        }
    }

    void run() {
        const int divisor = backoff_divisor();
        const int first_backoff = First_backoff_ms / divisor, longest_backoff = Longest_backoff_ms / divisor;
        int backoff = first_backoff;
        bool first = true;
        while (!stop_requested()) {
            int rc = first ? mosquitto_connect(mosq, config.host.c_str(), config.port, Keepalive_seconds)
                           : mosquitto_reconnect(mosq);
            int error = errno;
            first = rc != MOSQ_ERR_SUCCESS && first;
            if (rc != MOSQ_ERR_SUCCESS) note_broker(connect_failure(rc, error));
            if (rc == MOSQ_ERR_SUCCESS) {
                // The lister and the shell that the controller starts keep
                // no hold on the connection (nor on the last will).
                if (int sock = mosquitto_socket(mosq); sock >= 0) ::fcntl(sock, F_SETFD, FD_CLOEXEC);
                refused = false;
                bool had_session = false;
                for (;;) {
                    if (stop_requested()) {
                        goodbye();
                        break;
                    }
                    if (session) {
                        had_session = true;
                        if (!send_pending()) break;
                    }
                    bool busy = inflight > 0 || mosquitto_want_write(mosq);
                    if (!pump(busy ? 1000 : Idle_poll_ms)) break;
                }
                // A connection that ended before the broker answered (the
                // TLS handshake comes after the connection is made).
                if (!had_session && !refused && socket_rc != MOSQ_ERR_SUCCESS)
                    note_broker(connect_failure(socket_rc, socket_errno));
                session = false;
                if (mosquitto_socket(mosq) >= 0) mosquitto_disconnect(mosq);
                if (had_session) backoff = first_backoff;
                if (stop_requested()) break;
            }
            if (rest(backoff)) break;
            backoff = std::min(backoff * 2, longest_backoff);
        }
        mosquitto_destroy(mosq);
        mosq = nullptr;
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        ended_cv.notify_all();
    }
};

namespace {

Bridge::Link* link_of(void* obj) { return static_cast<Bridge::Link*>(obj); }

void on_connect(mosquitto*, void* obj, int rc) {
    Bridge::Link* l = link_of(obj);
    if (rc == 0) {
        l->inflight = 0;
        l->fresh = true;
        l->session = true;
        l->note_broker("ok");
    } else {
        l->refused = true;
        // 4: bad user name or password; 5: not authorised.
        l->note_broker(rc == 4 || rc == 5 ? std::string("not authorised")
                                          : std::string("refused (") + mosquitto_connack_string(rc) + ")");
    }
}

// The library names a failed handshake in its log: its own check of the
// host name first, then OpenSSL's verdict on the certificate.
void on_log(mosquitto* mosq, void* obj, int, const char* text) {
    std::string& why = link_of(obj)->tls_failure;
    if (std::strstr(text, "host name verification failed")) {
        why = "host name mismatch";
    } else if (std::strstr(text, "certificate verify failed") && why.empty()) {
        long verdict = X509_V_OK;
        if (SSL* ssl = static_cast<SSL*>(mosquitto_ssl_get(mosq))) verdict = SSL_get_verify_result(ssl);
        why = verdict == X509_V_ERR_HOSTNAME_MISMATCH ? "host name mismatch" : "certificate not trusted";
    }
}

void on_disconnect(mosquitto*, void* obj, int) { link_of(obj)->session = false; }

void on_publish(mosquitto*, void* obj, int mid) { link_of(obj)->acknowledged(mid); }

// The controller's own time: the events' time stamps come from it too.
std::string moment_of(const Controller& c) { return c.io.clock ? timestamp(c.io.clock->now()) : timestamp("", ""); }

std::string library_error(const char* what, int rc) {
    return std::string("cannot set up the MQTT client (") + what + "): " + mosquitto_strerror(rc);
}

}  // namespace

std::unique_ptr<Bridge> Bridge::start(const Config& config, std::string& error, Files& files, size_t capacity,
                                      SystemLog* log) {
    // The settings read the CA file; it is parsed here, where the TLS
    // libraries are.
    if (!config.ca_pem.empty() && readable_certificates(config.ca_pem) == 0) {
        error = ca_unreadable(config.ca_file);
        return nullptr;
    }
    std::call_once(library_once, [] { mosquitto_lib_init(); });
    auto link = std::make_shared<Link>(config, capacity);
    link->log = log;
    // A client id of the library's choosing, and a clean session: nothing
    // is subscribed, so the broker has nothing to keep.
    link->mosq = mosquitto_new(nullptr, true, link.get());
    if (!link->mosq) {
        error = "cannot set up the MQTT client: out of memory";
        return nullptr;
    }
    mosquitto* m = link->mosq;
    int rc = mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    std::string status = status_topic(config.prefix);
    if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_will_set(m, status.c_str(), 7, "offline", Qos, true);
    if (rc != MOSQ_ERR_SUCCESS) error = library_error("last will", rc);
    if (rc == MOSQ_ERR_SUCCESS && !config.user.empty()) {
        rc = mosquitto_username_pw_set(m, config.user.c_str(), config.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS) error = library_error("login", rc);
    }
    if (rc == MOSQ_ERR_SUCCESS && config.tls) {
        const char* cafile = config.ca_file.empty() ? nullptr : config.ca_file.c_str();
        const char* capath = config.ca_file.empty() ? "/etc/ssl/certs" : nullptr;
        rc = mosquitto_tls_set(m, cafile, capath, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) error = library_error("TLS", rc);
    }
    link->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (rc == MOSQ_ERR_SUCCESS && link->wake_fd < 0) {
        rc = MOSQ_ERR_ERRNO;
        error = std::string("cannot set up the MQTT client: ") + std::strerror(errno);
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(m);
        if (link->wake_fd >= 0) ::close(link->wake_fd);
        return nullptr;
    }
    mosquitto_connect_callback_set(m, on_connect);
    mosquitto_disconnect_callback_set(m, on_disconnect);
    mosquitto_publish_callback_set(m, on_publish);
    mosquitto_log_callback_set(m, on_log);

    std::unique_ptr<Bridge> bridge(new Bridge(link, files));
    bridge->record_known_ = files.read_start(Discovery_record_file, bridge->record_, Record_limit);
    // Without discovery there is nothing to wait for: whatever an earlier
    // run announced is taken back at once.
    if (!config.discovery) bridge->announce({});
    // The thread takes no signals: they stay with the controller, whose
    // waits they end.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    bridge->thread_ = std::thread([link] { link->run(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return bridge;
}

Bridge::Bridge(std::shared_ptr<Link> link, Files& files)
    : link_(std::move(link)), prefix_(link_->config.prefix), discovery_(link_->config.discovery), files_(files) {}

Bridge::~Bridge() {
    bool ended;
    {
        std::unique_lock<std::mutex> lock(link_->mutex);
        link_->stopping = true;
        link_->wake();
        ended = link_->ended_cv.wait_for(lock, Join_time, [this] { return link_->ended; });
    }
    // A thread still caught in a connection attempt (a host that does not
    // answer) is left to finish on its own: the program is ending.
    if (ended) {
        thread_.join();
        ::close(link_->wake_fd);
        settle_record();
    } else {
        thread_.detach();
    }
}

void Bridge::send(Message m) {
    {
        std::lock_guard<std::mutex> lock(link_->mutex);
        link_->outbox.push(std::move(m));
    }
    link_->wake();
}

bool Bridge::connected() const { return link_->session; }

void Bridge::announce(const std::vector<Message>& docs) {
    DiscoveryPlan plan = plan_discovery(prefix_, docs, record_known_ ? &record_ : nullptr);
    // Written before anything is sent: a run that ends half-way still
    // leaves the next one all it must take back.
    files_.replace(Discovery_record_file, plan.record);
    record_known_ = true;
    record_ = plan.record;
    settled_record_ = plan.settled_record;
    settled_ = false;
    {
        std::lock_guard<std::mutex> lock(link_->mutex);
        link_->plan = std::move(plan.messages);
        generation_ = ++link_->plan_generation;
    }
    link_->wake();
}

void Bridge::settle_record() {
    if (settled_ || link_->confirmed_generation != generation_) return;
    settled_ = true;
    if (settled_record_ == record_) return;
    files_.replace(Discovery_record_file, settled_record_);
    record_ = settled_record_;
}

void Bridge::event_logged(const std::string& time, const std::string& date, const std::string& text) {
    send({event_topic(prefix_), event_json(time, date, text), false});
}

void Bridge::cycle_ended(const Controller& c) {
    settle_record();
    cause_.observe(c);
    std::string state = state_json(c, cause_);
    if (state == last_state_) return;
    last_state_ = state;
    send({state_topic(prefix_), with_timestamp(state, moment_of(c)), true});
}

void Bridge::temperatures_read(const Controller& c) {
    // A place is announced once it has been measured; one never measured
    // in this run has no entity, and no series of invented values.
    if (discovery_) {
        Places places = places_ | measured_places(c);
        if (!announced_ || places != places_) {
            announced_ = true;
            places_ = places;
            announce(discovery_messages(prefix_, places_));
        }
    }
    send({temperature_topic(prefix_), with_timestamp(temperature_json(c), moment_of(c)), true});
}

void Bridge::health_changed(const Controller& c) { send({health_topic(prefix_), health_json(c), true}); }

}  // namespace mqtt
