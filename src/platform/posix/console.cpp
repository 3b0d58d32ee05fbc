// The page image on the terminal's screen.
#include <cstdlib>

#include "platform/posix/posix.h"
#include "platform/posix/render.h"

namespace posix {
namespace {

class TerminalConsole : public Console {
public:
    TerminalConsole(Terminal& terminal, const std::string& program)
        : terminal_(terminal), renderer_(program, bright_colours_of(std::getenv("TERM"))) {
        measure();
    }

    void present(const PageImage& page) override {
        // A terminal that has not taken the last frame yet gets no new one;
        // once it has caught up, it gets the page in full.
        Terminal::Sent last = terminal_.flush();
        if (last == Terminal::Sent::pending) {
            behind_ = true;
            return;
        }
        if (behind_ || last == Terminal::Sent::failed) {
            behind_ = false;
            renderer_.invalidate();
        }
        bool resized = take_resize();
        if (Terminal::take_continued() || resized) invalidate();
        std::string bytes = renderer_.frame(page, rows_, cols_);
        // What did not reach the terminal is not on it.
        if (!bytes.empty() && terminal_.send(bytes) == Terminal::Sent::failed) renderer_.invalidate();
    }

    void invalidate() override {
        measure();
        renderer_.invalidate();
    }

private:
    void measure() {
        // A terminal that cannot say its size is taken to be big enough.
        if (!terminal_.size(rows_, cols_)) {
            rows_ = Screen_rows;
            cols_ = Screen_cols;
        }
    }

    Terminal& terminal_;
    Renderer renderer_;
    bool behind_ = false;
    int rows_ = Screen_rows, cols_ = Screen_cols;
};

}  // namespace

std::unique_ptr<Console> make_console(Terminal& terminal, const std::string& program) {
    return std::make_unique<TerminalConsole>(terminal, program);
}

}  // namespace posix
