// The page image on the terminal's screen.
#include "platform/posix/posix.h"
#include "platform/posix/render.h"

namespace posix {
namespace {

class TerminalConsole : public Console {
public:
    TerminalConsole(Terminal& terminal, const std::string& program) : terminal_(terminal), renderer_(program) { measure(); }

    void present(const PageImage& page) override {
        if (take_resize()) {
            measure();
            renderer_.invalidate();
        }
        std::string bytes = renderer_.frame(page, rows_, cols_);
        // What did not reach the terminal is not on it.
        if (!bytes.empty() && !terminal_.write(bytes)) renderer_.invalidate();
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
    int rows_ = Screen_rows, cols_ = Screen_cols;
};

}  // namespace

std::unique_ptr<Console> make_console(Terminal& terminal, const std::string& program) {
    return std::make_unique<TerminalConsole>(terminal, program);
}

}  // namespace posix
