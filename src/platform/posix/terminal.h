#pragma once
// The controlling terminal: raw input, the alternate screen and a hidden
// cursor while the controller owns it, and exactly the state it was found in
// whenever it is handed back (to a command, or at the end).
#include <string>
#include <termios.h>

namespace posix {

class Terminal {
public:
    Terminal(int in_fd = 0, int out_fd = 1) : in_(in_fd), out_(out_fd) {}
    ~Terminal() { leave(); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // False, with the reason, when input or output is not a terminal.
    bool check(std::string& error) const;
    // Take the terminal over. Input becomes raw and non-blocking (reads
    // return at once), without signals from keys: Ctrl-C is a key press.
    bool enter();
    // Give the terminal back as it was found. Safe to call twice.
    void leave();
    bool entered() const { return entered_; }

    // Rows and columns of the window; false when unknown.
    bool size(int& rows, int& cols) const;
    // All of `bytes` to the screen; false when the terminal failed them.
    bool write(const std::string& bytes) const;
    int input_fd() const { return in_; }

private:
    int in_, out_;
    termios saved_{};
    bool have_saved_ = false;
    bool entered_ = false;
};

}  // namespace posix
