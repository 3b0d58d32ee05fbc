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
        // A terminal that has not taken the last frame yet gets no new one.
        // Nothing waiting is ever dropped, so once it has caught up it holds
        // that frame whole, and what changed since is drawn on it: a page
        // larger than the terminal takes at once still comes on view.
        Terminal::Sent last = terminal_.flush();
        on_view_ = false;
        if (last == Terminal::Sent::pending) return;
        if (last == Terminal::Sent::failed) renderer_.invalidate();
        bool resized = take_resize();
        if (Terminal::take_continued() || resized) invalidate();
        std::string bytes = renderer_.frame(page, rows_, cols_);
        Terminal::Sent sent = bytes.empty() ? Terminal::Sent::all : terminal_.send(bytes);
        // What did not reach the terminal is not on it.
        if (sent == Terminal::Sent::failed) renderer_.invalidate();
        on_view_ = sent == Terminal::Sent::all && !renderer_.showing_notice();
    }

    void set_cursor(std::optional<PageCursor> at) override { renderer_.set_cursor(at); }
    bool page_on_view() const override { return on_view_; }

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
    bool on_view_ = false;
    int rows_ = Screen_rows, cols_ = Screen_cols;
};

}  // namespace

std::unique_ptr<Console> make_console(Terminal& terminal, const std::string& program) {
    return std::make_unique<TerminalConsole>(terminal, program);
}

}  // namespace posix
