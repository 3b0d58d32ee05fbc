// The PC speaker through the kernel's input device for it (the pcspkr
// driver takes tones as EV_SND / SND_TONE events). Notes play on a worker
// thread so the controller never waits for music; without such a device
// the speaker is silent.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <glob.h>
#include <linux/input.h>
#include <mutex>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "platform/music.h"
#include "platform/posix/posix.h"

namespace posix {
namespace {

// More than this many notes waiting is a runaway, not music.
constexpr size_t Queue_limit = 512;

bool plays_tones(int fd) {
    unsigned long bits[(SND_MAX + 8 * sizeof(unsigned long)) / (8 * sizeof(unsigned long))] = {};
    if (ioctl(fd, EVIOCGBIT(EV_SND, sizeof bits), bits) < 0) return false;
    constexpr size_t per_word = 8 * sizeof(unsigned long);
    return (bits[SND_TONE / per_word] >> (SND_TONE % per_word)) & 1;
}

int first_tone_device(const char* pattern) {
    int found = -1;
    glob_t g{};
    if (glob(pattern, 0, nullptr, &g) == 0) {
        for (size_t i = 0; i < g.gl_pathc && found < 0; ++i) {
            int fd = ::open(g.gl_pathv[i], O_WRONLY | O_CLOEXEC);
            if (fd >= 0 && plays_tones(fd)) found = fd;
            else if (fd >= 0) ::close(fd);
        }
    }
    globfree(&g);
    return found;
}

class ToneSpeaker : public Speaker {
public:
    explicit ToneSpeaker(int fd) : fd_(fd) {
        if (fd_ >= 0) worker_ = std::thread([this] { play_queue(); });
    }
    ~ToneSpeaker() override {
        if (fd_ < 0) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
        sound(0);
        ::close(fd_);
    }

    void play(const std::string& tune) override { queue(parse_tune(tune)); }
    void beep(int hz, int ms) override { queue({Tone{hz, ms}}); }
    bool working() const override { return fd_ >= 0 && !failed_; }

private:
    void queue(const std::vector<Tone>& tones) {
        if (fd_ < 0) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const Tone& t : tones)
                if (tones_.size() < Queue_limit) tones_.push_back(t);
        }
        wake_.notify_all();
    }

    void play_queue() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !tones_.empty(); });
            if (stop_) return;
            Tone t = tones_.front();
            tones_.pop_front();
            // Notes sound for seven eighths of their length and rest for
            // the last eighth, so that repeated notes are heard apart.
            // Shutting the speaker down cuts a note short.
            auto stopped = [this] { return stop_; };
            sound(t.hz);
            if (wake_.wait_for(lock, std::chrono::milliseconds(t.ms * 7 / 8), stopped)) return;
            sound(0);
            if (wake_.wait_for(lock, std::chrono::milliseconds(t.ms - t.ms * 7 / 8), stopped)) return;
        }
    }

    void sound(int hz) {
        input_event ev{};
        ev.type = EV_SND;
        ev.code = SND_TONE;
        ev.value = hz > 0 ? hz : 0;
        // A device unplugged on the way fails its writes.
        failed_ = ::write(fd_, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev);
    }

    int fd_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Tone> tones_;
    bool stop_ = false;
    std::atomic<bool> failed_{false};
};

}  // namespace

int open_speaker_device() {
    int fd = first_tone_device("/dev/input/by-path/*pcspkr*");
    return fd >= 0 ? fd : first_tone_device("/dev/input/event*");
}

std::unique_ptr<Speaker> make_speaker(int device) { return std::make_unique<ToneSpeaker>(device); }

}  // namespace posix
