// Key presses from the terminal's input: read without waiting, parsed into
// PC key presses.
#include <chrono>
#include <cstdlib>
#include <deque>
#include <poll.h>
#include <unistd.h>

#include "platform/posix/keyparse.h"
#include "platform/posix/posix.h"

namespace posix {
namespace {

// Terminals send an escape sequence in one burst; an ESC with nothing after
// it for this long was the ESC key.
constexpr auto Escape_timeout = std::chrono::milliseconds(50);

class TerminalKeyboard : public Keyboard {
public:
    explicit TerminalKeyboard(Terminal& terminal)
        : terminal_(terminal), parser_(function_key_style_of(std::getenv("TERM"))) {
        looks_after_waits_ = true;
    }

    bool poll(KeyPress& key) override {
        read_input();
        if (keys_.empty()) return false;
        key = keys_.front();
        keys_.pop_front();
        return true;
    }

private:
    void read_input() {
        // The clock watched the terminal through the whole wait just ended
        // and nothing came: nothing to read, and no poll for it.
        if (keys_.empty() && !parser_.waiting() && take_quiet_wait(terminal_.input_fd())) {
            may_have_keys_ = false;
            return;
        }
        std::vector<KeyPress> parsed;
        char buf[256];
        bool got = false;
        // Only what poll says is there is read, from a terminal that does
        // not block: whatever its modes are (a shell may have put them back
        // to cooked), a read never waits.
        for (int rounds = 0; rounds < 16; ++rounds) {
            pollfd p{terminal_.input_fd(), POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
            ssize_t n = ::read(terminal_.input_fd(), buf, sizeof buf);
            if (n <= 0) break;
            parser_.feed(std::string(buf, static_cast<size_t>(n)), parsed);
            got = true;
        }
        auto now = std::chrono::steady_clock::now();
        if (got) last_byte_ = now;
        else if (parser_.waiting() && now - last_byte_ >= Escape_timeout) parser_.flush(parsed);
        keys_.insert(keys_.end(), parsed.begin(), parsed.end());
        // Nothing came and nothing is left half-read: no need to look
        // again before the next wait.
        if (!got && keys_.empty() && !parser_.waiting()) may_have_keys_ = false;
    }

    Terminal& terminal_;
    KeyParser parser_;
    std::deque<KeyPress> keys_;
    std::chrono::steady_clock::time_point last_byte_{};
};

}  // namespace

std::unique_ptr<Keyboard> make_keyboard(Terminal& terminal) { return std::make_unique<TerminalKeyboard>(terminal); }

}  // namespace posix
