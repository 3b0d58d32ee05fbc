#include "platform/posix/mosquitto_link.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace posix {
namespace {

constexpr int Qos = 1;
// While messages wait for their acknowledgement the socket is looked after
// every second; while nothing happens every quarter keepalive, so the
// keepalive ping goes out well before the broker's patience (one and a half
// keepalives) runs out.
constexpr int Busy_poll_ms = 1000;
// How long the goodbye's disconnection may take to go out.
constexpr int Disconnect_ms = 500;

std::once_flag library_once;

std::string library_error(const char* what, int rc) {
    return std::string("cannot set up the MQTT client (") + what + "): " + mosquitto_strerror(rc);
}

class MosquittoLink : public BrokerLink {
public:
    MosquittoLink(const BrokerSettings& s, int wake_fd) : s_(s), wake_fd_(wake_fd) {}
    ~MosquittoLink() override {
        if (mosq_) mosquitto_destroy(mosq_);
        ::close(wake_fd_);
    }

    // A client with every setting: null with `error` set when the library
    // refuses one. A fresh one for each connection, so that nothing of the
    // last one is sent again behind the bridge's back.
    mosquitto* client(std::string& error) {
        // A client id of the library's choosing, and a clean session: the
        // broker keeps nothing between connections, and the one
        // subscription there may be (the remote clear's) is made on each.
        mosquitto* m = mosquitto_new(nullptr, true, this);
        if (!m) {
            error = "cannot set up the MQTT client: out of memory";
            return nullptr;
        }
        int rc = mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_will_set(m, s_.will_topic.c_str(), static_cast<int>(s_.will_payload.size()),
                                    s_.will_payload.data(), Qos, true);
        if (rc != MOSQ_ERR_SUCCESS) error = library_error("last will", rc);
        if (rc == MOSQ_ERR_SUCCESS && !s_.user.empty()) {
            rc = mosquitto_username_pw_set(m, s_.user.c_str(), s_.password.c_str());
            if (rc != MOSQ_ERR_SUCCESS) error = library_error("login", rc);
        }
        if (rc == MOSQ_ERR_SUCCESS && s_.tls) {
            const char* cafile = s_.ca_file.empty() ? nullptr : s_.ca_file.c_str();
            const char* capath = s_.ca_file.empty() ? "/etc/ssl/certs" : nullptr;
            rc = mosquitto_tls_set(m, cafile, capath, nullptr, nullptr, nullptr);
            if (rc != MOSQ_ERR_SUCCESS) error = library_error("TLS", rc);
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            mosquitto_destroy(m);
            return nullptr;
        }
        mosquitto_connect_callback_set(m, on_connect);
        mosquitto_publish_callback_set(m, on_publish);
        mosquitto_message_callback_set(m, on_message);
        mosquitto_subscribe_callback_set(m, on_subscribe);
        mosquitto_log_callback_set(m, on_log);
        return m;
    }

    void listen(Listener listener) override { listener_ = std::move(listener); }

    bool connect(std::string& why) override {
        if (mosq_) mosquitto_destroy(mosq_);
        mosq_ = client(why);
        if (!mosq_) return false;
        tls_failure_.clear();
        int rc = mosquitto_connect(mosq_, s_.host.c_str(), s_.port, s_.keepalive_seconds);
        if (rc != MOSQ_ERR_SUCCESS) {
            why = failure(rc, errno);
            return false;
        }
        // The lister and the shell that the controller starts keep no hold
        // on the connection (nor on the last will).
        if (int sock = mosquitto_socket(mosq_); sock >= 0) ::fcntl(sock, F_SETFD, FD_CLOEXEC);
        open_ = true;
        answered_ = false;
        unacknowledged_ = 0;
        subscriptions_.clear();
        return true;
    }

    bool publish(const std::string& topic, const std::string& payload, bool retain, int& mid) override {
        if (!open_) return false;
        int rc = mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), Qos,
                                   retain);
        if (rc != MOSQ_ERR_SUCCESS) return false;
        ++unacknowledged_;
        return true;
    }

    bool subscribe(const std::string& topic) override {
        if (!open_) return false;
        int mid = 0;
        if (mosquitto_subscribe(mosq_, &mid, topic.c_str(), Qos) != MOSQ_ERR_SUCCESS) return false;
        subscriptions_[mid] = topic;
        return true;
    }

    void disconnect() override {
        if (!open_) return;
        open_ = false;
        mosquitto_disconnect(mosq_);
        if (in_callback_) return;  // the library closes the socket on its way out
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Disconnect_ms);
        while (mosquitto_socket(mosq_) >= 0 && std::chrono::steady_clock::now() < end) {
            pollfd p{mosquitto_socket(mosq_), static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)),
                     0};
            ::poll(&p, 1, 50);
            if (mosquitto_loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS) break;
            if (mosquitto_loop_read(mosq_, 1) != MOSQ_ERR_SUCCESS) break;
        }
    }

    double now() override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }

    // One round of the socket: wait for it or for a wake-up, then read,
    // write and keep alive.
    void wait(double seconds) override {
        int idle_ms = std::max(s_.keepalive_seconds, 1) * 1000 / 4;
        int cap = open_ && (unacknowledged_ > 0 || mosquitto_want_write(mosq_)) ? Busy_poll_ms : idle_ms;
        int timeout = std::isfinite(seconds) ? static_cast<int>(std::ceil(std::max(seconds, 0.0) * 1000)) : cap;
        timeout = std::min(timeout, cap);
        int sock = open_ ? mosquitto_socket(mosq_) : -1;
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {sock, 0, 0}};
        if (sock >= 0) fds[1].events = static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0));
        told_ = false;
        int n = ::poll(fds, sock >= 0 ? 2 : 1, timeout);
        if (n > 0 && (fds[0].revents & POLLIN)) {
            uint64_t count;
            [[maybe_unused]] ssize_t r = ::read(wake_fd_, &count, sizeof count);
        }
        if (open_ && sock < 0) {
            lost(MOSQ_ERR_NO_CONN, 0);
        } else if (open_) {
            int rc = MOSQ_ERR_SUCCESS;
            in_callback_ = true;
            if (n > 0 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP))) rc = mosquitto_loop_read(mosq_, 1);
            if (open_ && rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq_)) rc = mosquitto_loop_write(mosq_, 1);
            if (open_ && rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq_);
            int error = errno;
            in_callback_ = false;
            if (open_ && rc != MOSQ_ERR_SUCCESS) lost(rc, error);
        }
        if (!told_) tell({BrokerEvent::Kind::woken, 0, ""});
    }

    void wake() override {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);
    }

private:
    static MosquittoLink* of(void* obj) { return static_cast<MosquittoLink*>(obj); }

    void tell(const BrokerEvent& e) {
        told_ = true;
        if (listener_) listener_(e);
    }

    // Why a connection attempt failed.
    std::string failure(int rc, int error) {
        if (rc == MOSQ_ERR_TLS) return tls_failure_.empty() ? "TLS handshake failed" : tls_failure_;
        if (rc == MOSQ_ERR_ERRNO) return std::string("unreachable (") + std::strerror(error) + ")";
        return std::string("unreachable (") + mosquitto_strerror(rc) + ")";
    }

    void lost(int rc, int error) {
        open_ = false;
        if (mosquitto_socket(mosq_) >= 0) mosquitto_disconnect(mosq_);
        // Only a connection the broker never answered needs a reason.
        tell({BrokerEvent::Kind::lost, 0, answered_ ? "" : failure(rc, error)});
    }

    static void on_connect(mosquitto*, void* obj, int rc) {
        MosquittoLink* l = of(obj);
        l->answered_ = true;
        if (rc == 0) return l->tell({BrokerEvent::Kind::connected, 0, ""});
        // 4: bad user name or password; 5: not authorised.
        l->tell({BrokerEvent::Kind::refused, 0,
                 rc == 4 || rc == 5 ? std::string("not authorised")
                                    : std::string("refused (") + mosquitto_connack_string(rc) + ")"});
    }

    static void on_publish(mosquitto*, void* obj, int mid) {
        MosquittoLink* l = of(obj);
        if (l->unacknowledged_ > 0) --l->unacknowledged_;
        l->tell({BrokerEvent::Kind::acknowledged, mid, ""});
    }

    static void on_message(mosquitto*, void* obj, const mosquitto_message* m) {
        BrokerEvent e{BrokerEvent::Kind::message, 0, ""};
        e.topic = m->topic ? m->topic : "";
        if (m->payload && m->payloadlen > 0)
            e.payload.assign(static_cast<const char*>(m->payload), static_cast<size_t>(m->payloadlen));
        e.retained = m->retain;
        of(obj)->tell(e);
    }

    // 0x80 for a topic's granted QoS: the broker refuses the subscription.
    static void on_subscribe(mosquitto*, void* obj, int mid, int count, const int* granted) {
        MosquittoLink* l = of(obj);
        auto it = l->subscriptions_.find(mid);
        if (it == l->subscriptions_.end()) return;
        std::string topic = std::move(it->second);
        l->subscriptions_.erase(it);
        if (count >= 1 && granted[0] == 0x80) {
            BrokerEvent e{BrokerEvent::Kind::subscription_refused, 0, ""};
            e.topic = std::move(topic);
            l->tell(e);
        }
    }

    // The library names a failed handshake in its log: its own check of
    // the host name first, then OpenSSL's verdict on the certificate.
    static void on_log(mosquitto* mosq, void* obj, int, const char* text) {
        std::string& why = of(obj)->tls_failure_;
        if (std::strstr(text, "host name verification failed")) {
            why = "host name mismatch";
        } else if (std::strstr(text, "certificate verify failed") && why.empty()) {
            long verdict = X509_V_OK;
            if (SSL* ssl = static_cast<SSL*>(mosquitto_ssl_get(mosq))) verdict = SSL_get_verify_result(ssl);
            why = verdict == X509_V_ERR_HOSTNAME_MISMATCH ? "host name mismatch" : "certificate not trusted";
        }
    }

    BrokerSettings s_;
    int wake_fd_;
    mosquitto* mosq_ = nullptr;
    Listener listener_;
    bool open_ = false;      // a connection begun and not yet ended
    bool answered_ = false;  // the broker has answered it
    bool told_ = false;      // an event told in this wait
    bool in_callback_ = false;
    int unacknowledged_ = 0;
    // The subscriptions the broker has not yet answered, by message id.
    std::map<int, std::string> subscriptions_;
    // Why the last TLS handshake failed, when the library said.
    std::string tls_failure_;
};

}  // namespace

std::unique_ptr<BrokerLink> make_mosquitto_link(const BrokerSettings& settings, std::string& error) {
    std::call_once(library_once, [] { mosquitto_lib_init(); });
    int wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd < 0) {
        error = std::string("cannot set up the MQTT client: ") + std::strerror(errno);
        return nullptr;
    }
    auto link = std::make_unique<MosquittoLink>(settings, wake_fd);
    // The settings tried once now, so that a refusal ends start-up.
    mosquitto* m = link->client(error);
    if (!m) return nullptr;
    mosquitto_destroy(m);
    return link;
}

void without_signals(const std::function<void()>& start) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    start();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace posix
