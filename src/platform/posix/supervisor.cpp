// The service manager's supervision through sd_notify(3): READY=1 once,
// WATCHDOG=1 four times per watchdog period (so a cycle that runs late
// still leaves two in every period, and a one-second cycle does not send
// one each time), STATUS= when the line changes, and while start-up waits
// EXTEND_TIMEOUT_USEC= at each try. libsystemd is loaded only under a
// service manager (NOTIFY_SOCKET set), so a controller started by hand maps
// none of it; without one there is no supervisor at all, and the
// controller builds no status line for it.
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <systemd/sd-daemon.h>

#include "platform/posix/posix.h"

namespace posix {
namespace {

using Steady = std::chrono::steady_clock;

// While the log view's lister runs, the watchdog waits this long.
constexpr uint64_t Away_usec = 24ull * 3600 * 1000 * 1000;
// A start that waits is given this much more time at each try.
constexpr uint64_t Waiting_usec = 10ull * 1000 * 1000;

// sd_notify and sd_watchdog_enabled of the library, or none.
struct Library {
    decltype(&::sd_notify) notify = nullptr;
    decltype(&::sd_watchdog_enabled) watchdog_enabled = nullptr;

    Library() {
        const char* socket = std::getenv("NOTIFY_SOCKET");
        if (!socket || !*socket) return;
        // Never closed: it serves the whole run.
        void* lib = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        notify = reinterpret_cast<decltype(notify)>(::dlsym(lib, "sd_notify"));
        watchdog_enabled = reinterpret_cast<decltype(watchdog_enabled)>(::dlsym(lib, "sd_watchdog_enabled"));
        if (!notify || !watchdog_enabled) notify = nullptr, watchdog_enabled = nullptr;
    }
};

class Systemd : public Supervisor {
public:
    Systemd() {
        uint64_t usec = 0;
        if (lib_.watchdog_enabled && lib_.watchdog_enabled(0, &usec) > 0 && usec > 0) {
            watchdog_usec_ = usec;
            interval_ = std::chrono::microseconds(usec / 4);
        }
    }

    // Whether a service manager is there to tell.
    bool present() const { return lib_.notify != nullptr; }

    void ready() override {
        if (ready_) return;
        ready_ = true;
        sd_notify(0, "READY=1");
    }

    void alive() override {
        if (watchdog_usec_ == 0) return;
        Steady::time_point now = Steady::now();
        if (away_) {
            // Back from the lister: the service's own period again.
            sd_notify(0, ("WATCHDOG_USEC=" + std::to_string(watchdog_usec_) + "\nWATCHDOG=1").c_str());
            away_ = false;
        } else if (fed_ && now - last_ < interval_) {
            return;
        } else {
            sd_notify(0, "WATCHDOG=1");
        }
        fed_ = true;
        last_ = now;
    }

    void away() override {
        if (watchdog_usec_ == 0 || away_) return;
        sd_notify(0, ("WATCHDOG=1\nWATCHDOG_USEC=" + std::to_string(Away_usec)).c_str());
        away_ = true;
    }

    void status(const std::string& line) override {
        if (line == status_) return;
        status_ = line;
        sd_notify(0, ("STATUS=" + line).c_str());
    }

    void waiting(const std::string& why) override {
        status(why);
        sd_notify(0, ("EXTEND_TIMEOUT_USEC=" + std::to_string(Waiting_usec)).c_str());
        alive();
    }

private:
    void sd_notify(int unset_environment, const char* state) {
        if (lib_.notify) lib_.notify(unset_environment, state);
    }

    Library lib_;
    uint64_t watchdog_usec_ = 0;
    Steady::duration interval_{};
    Steady::time_point last_{};
    bool fed_ = false;
    bool ready_ = false;
    bool away_ = false;
    std::string status_;
};

}  // namespace

std::unique_ptr<Supervisor> make_supervisor() {
    auto systemd = std::make_unique<Systemd>();
    if (!systemd->present()) return nullptr;
    return systemd;
}

}  // namespace posix
