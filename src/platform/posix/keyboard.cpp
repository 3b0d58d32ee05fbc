// Key presses from the terminal's input: read without waiting, parsed into
// PC key presses, a bounded piece at a time.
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

// One look at the terminal reads at most this many pieces of this size: a
// terminal that sends without pause (a paste loop, a program gone wrong at
// the other end of a session) never holds the caller, and what it sends
// beyond is left to the next look. Only one piece's presses are held at a
// time.
constexpr size_t Piece_bytes = 4096;
constexpr int Pieces_per_look = 32;

class TerminalKeyboard : public Keyboard {
public:
    explicit TerminalKeyboard(Terminal& terminal)
        : terminal_(terminal), parser_(function_key_style_of(std::getenv("TERM"))) {
        looks_after_waits_ = true;
    }

    // The presses of one look, then one false: the next call looks again.
    bool poll(KeyPress& key) override {
        while (keys_.empty()) {
            if (pieces_ == Pieces_per_look || !read_piece()) {
                end_look();
                return false;
            }
        }
        key = keys_.front();
        keys_.pop_front();
        return true;
    }

private:
    // Reads one piece if the terminal has one; false when nothing came.
    bool read_piece() {
        // The clock watched the terminal through the whole wait just ended
        // and nothing came: nothing to read, and no poll for it.
        if (pieces_ == 0 && !parser_.waiting() && take_quiet_wait(terminal_.input_fd())) return false;
        ++pieces_;
        std::vector<KeyPress> parsed;
        char buf[Piece_bytes];
        // Only what poll says is there is read, from a terminal that does
        // not block: whatever its modes are (a shell may have put them back
        // to cooked), a read never waits.
        pollfd p{terminal_.input_fd(), POLLIN, 0};
        ssize_t n = ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) ? ::read(terminal_.input_fd(), buf, sizeof buf) : 0;
        auto now = std::chrono::steady_clock::now();
        if (n > 0) {
            parser_.feed(std::string(buf, static_cast<size_t>(n)), parsed);
            last_byte_ = now;
        } else if (parser_.waiting() && now - last_byte_ >= Escape_timeout) {
            parser_.flush(parsed);
        }
        keys_.insert(keys_.end(), parsed.begin(), parsed.end());
        return n > 0 || !keys_.empty();
    }

    // After a look, the next one waits for the clock's next wait (unless an
    // escape sequence is half-read): what comes meanwhile ends that wait.
    void end_look() {
        pieces_ = 0;
        may_have_keys_ = parser_.waiting();
    }

    Terminal& terminal_;
    KeyParser parser_;
    std::deque<KeyPress> keys_;
    int pieces_ = 0;
    std::chrono::steady_clock::time_point last_byte_{};
};

}  // namespace

std::unique_ptr<Keyboard> make_keyboard(Terminal& terminal) { return std::make_unique<TerminalKeyboard>(terminal); }

}  // namespace posix
