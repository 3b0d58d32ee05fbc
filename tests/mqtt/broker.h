#pragma once
// A real MQTT broker for the tests: Debian's mosquitto on 127.0.0.1 on a
// free port, with a configuration of its own in the test's directory (and
// optionally TLS with a certificate made here by openssl and a password),
// and a subscriber that keeps every message it receives.
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mqtt/messages.h"

namespace testbroker {

inline std::string find_program(const std::string& name) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/usr/local/sbin:/sbin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty()) {
            std::string full = dir + "/" + name;
            if (::access(full.c_str(), X_OK) == 0) return full;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

inline int free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

inline bool port_open(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Why the broker tests cannot run here, or empty.
inline std::string missing(bool tls) {
    if (find_program("mosquitto").empty()) return "mosquitto is not installed (apt-get install mosquitto)";
    if (tls && find_program("openssl").empty()) return "openssl is not installed";
    if (tls && find_program("mosquitto_passwd").empty()) return "mosquitto_passwd is not installed";
    return "";
}

class Broker {
public:
    static constexpr const char* User = "house";
    static constexpr const char* Password = "s3cret-Pa55";

    // In `dir`, which the test owns. With `tls`: a certificate for
    // localhost, made here, and a login required.
    Broker(const std::string& dir, bool tls) : dir_(dir), tls_(tls), port_(free_port()) {
        std::filesystem::create_directories(dir_);
        std::ofstream conf(dir_ + "/broker.conf");
        conf << "listener " << port_ << " 127.0.0.1\n";
        // Sessions and queued messages survive a restart, as a real
        // broker's do.
        conf << "persistence true\npersistence_location " << dir_ << "/\n";
        conf << "log_dest file " << dir_ << "/broker.log\n";
        if (passwd* pw = getpwuid(getuid())) conf << "user " << pw->pw_name << "\n";
        if (tls_) {
            std::string req =
                "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                " -subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout " +
                dir_ + "/server.key -out " + ca();
            EXPECT_TRUE(run(req)) << req;
            EXPECT_TRUE(run("mosquitto_passwd -b -c " + dir_ + "/passwd " + User + " " + Password));
            conf << "certfile " << ca() << "\nkeyfile " << dir_ << "/server.key\n";
            conf << "allow_anonymous false\npassword_file " << dir_ << "/passwd\n";
        } else {
            conf << "allow_anonymous true\n";
        }
        conf.close();
        start();
    }
    ~Broker() { stop(); }

    void start() {
        pid_ = fork();
        if (pid_ == 0) {
            std::string exe = find_program("mosquitto");
            std::string conf = dir_ + "/broker.conf";
            std::string out = dir_ + "/broker.out";
            FILE* f = std::fopen(out.c_str(), "a");
            if (f) {
                dup2(fileno(f), 1);
                dup2(fileno(f), 2);
            }
            execl(exe.c_str(), "mosquitto", "-c", conf.c_str(), static_cast<char*>(nullptr));
            _exit(126);
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!port_open(port_) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(port_open(port_)) << "the broker did not start; see " << dir_ << "/broker.log";
    }
    // A broker that takes the signal while it is still starting (its port
    // already open, its main loop not yet begun) runs on as if none had
    // come: the signal goes again every 100 ms until it has gone, and after
    // five seconds it is killed.
    void stop() {
        if (pid_ <= 0) return;
        for (int tries = 0;; ++tries) {
            if (tries % 10 == 0) kill(pid_, tries < 500 ? SIGTERM : SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            pid_t done = waitpid(pid_, nullptr, WNOHANG);
            if (done == pid_ || done < 0) break;
        }
        pid_ = -1;
    }

    int port() const { return port_; }
    bool tls() const { return tls_; }
    std::string ca() const { return dir_ + "/server.crt"; }
    std::string url() const { return (tls_ ? "mqtts://localhost:" : "mqtt://127.0.0.1:") + std::to_string(port_); }

private:
    std::string dir_;
    bool tls_;
    int port_;
    pid_t pid_ = -1;
};

struct Received {
    std::string topic;
    std::string payload;
    bool retain;
};

// Subscribed to `filter` with QoS 1 on a session the broker keeps, so it
// misses nothing while the broker is restarted.
class Subscriber {
public:
    Subscriber(const Broker& broker, const std::string& filter) : filter_(filter) {
        mosquitto_lib_init();
        std::string id = "housectl-test-" + std::to_string(getpid()) + "-" + std::to_string(next_id()++);
        mosq_ = mosquitto_new(id.c_str(), false, this);
        mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        if (broker.tls()) {
            mosquitto_username_pw_set(mosq_, Broker::User, Broker::Password);
            mosquitto_tls_set(mosq_, broker.ca().c_str(), nullptr, nullptr, nullptr, nullptr);
        }
        // Subscribed once: a session the broker kept already has it, and a
        // second subscription would bring the retained messages again.
        mosquitto_connect_with_flags_callback_set(mosq_, [](mosquitto* m, void* obj, int rc, int flags) {
            auto* self = static_cast<Subscriber*>(obj);
            bool session_present = flags & 1;
            if (rc == 0 && !session_present) mosquitto_subscribe(m, nullptr, self->filter_.c_str(), 1);
        });
        mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* obj, int, int, const int*) {
            auto* self = static_cast<Subscriber*>(obj);
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->subscribed_ = true;
        });
        mosquitto_message_callback_set(mosq_, [](mosquitto*, void* obj, const mosquitto_message* m) {
            auto* self = static_cast<Subscriber*>(obj);
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->messages_.push_back(
                {m->topic, std::string(static_cast<const char*>(m->payload), static_cast<size_t>(m->payloadlen)),
                 m->retain});
        });
        mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
        std::string host = broker.tls() ? "localhost" : "127.0.0.1";
        EXPECT_EQ(mosquitto_connect(mosq_, host.c_str(), broker.port(), 10), MOSQ_ERR_SUCCESS);
        mosquitto_loop_start(mosq_);
        EXPECT_TRUE(wait(
            [this] {
                std::lock_guard<std::mutex> lock(mutex_);
                return subscribed_;
            },
            10))
            << "no subscription";
    }
    ~Subscriber() {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
        mosquitto_destroy(mosq_);
    }

    std::vector<Received> messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    std::vector<std::string> payloads(const std::string& topic) {
        std::vector<std::string> out;
        for (const Received& r : messages())
            if (r.topic == topic) out.push_back(r.payload);
        return out;
    }
    // Waits until `done` holds; false after `seconds`.
    static bool wait(const std::function<bool()>& done, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    bool wait_for(const std::string& topic, const std::string& payload, double seconds) {
        return wait(
            [&] {
                for (const Received& r : messages())
                    if (r.topic == topic && r.payload == payload) return true;
                return false;
            },
            seconds);
    }

private:
    static int& next_id() {
        static int n = 0;
        return n;
    }
    std::string filter_;
    mosquitto* mosq_ = nullptr;
    std::mutex mutex_;
    bool subscribed_ = false;
    std::vector<Received> messages_;
};

// `payload` published on `topic` by another client (the hub), not
// retained, with QoS 1; true once the broker has it.
inline bool publish(const Broker& broker, const std::string& topic, const std::string& payload) {
    mosquitto_lib_init();
    mosquitto* m = mosquitto_new(nullptr, true, nullptr);
    bool done = false;
    mosquitto_user_data_set(m, &done);
    mosquitto_publish_callback_set(m, [](mosquitto*, void* obj, int) { *static_cast<bool*>(obj) = true; });
    if (broker.tls()) {
        mosquitto_username_pw_set(m, Broker::User, Broker::Password);
        mosquitto_tls_set(m, broker.ca().c_str(), nullptr, nullptr, nullptr, nullptr);
    }
    std::string host = broker.tls() ? "localhost" : "127.0.0.1";
    bool ok = mosquitto_connect(m, host.c_str(), broker.port(), 10) == MOSQ_ERR_SUCCESS &&
              mosquitto_publish(m, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                                false) == MOSQ_ERR_SUCCESS;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ok && !done && std::chrono::steady_clock::now() < end) ok = mosquitto_loop(m, 100, 1) == MOSQ_ERR_SUCCESS;
    mosquitto_disconnect(m);
    mosquitto_destroy(m);
    return ok && done;
}

// HOUSE.LOG's lines, in the working directory, as the event topic carries them.
inline std::vector<std::string> logged_events() {
    std::ifstream in("house.log", std::ios::binary);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 24)
            out.push_back(mqtt::event_json(line.substr(0, 8), line.substr(10, 10), classify(line.substr(24))));
    }
    return out;
}

}  // namespace testbroker
