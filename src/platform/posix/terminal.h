#pragma once
// The controlling terminal: raw input, the alternate screen and a hidden
// cursor while the controller owns it, and exactly the state it was found in
// whenever it is handed back (to a command, to the shell when the program is
// stopped, or at the end).
//
// Nothing the terminal does may hold the control loop: while the controller
// owns it, input and output never block. A terminal that stops reading (a
// frozen ssh session, a paused window) keeps one frame waiting and gets the
// rest when it catches up; a stop and `fg` put raw mode back.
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
    // Take the terminal over. Input becomes raw, without signals from keys
    // (Ctrl-C is a key press); input and output stop blocking.
    bool enter();
    // Give the terminal back as it was found, waiting a moment at most for
    // output it has not taken yet. Safe to call twice.
    void leave();
    bool entered() const { return entered_; }

    // Rows and columns of the window; false when unknown.
    bool size(int& rows, int& cols) const;

    enum class Sent { all, pending, failed };
    // Send `bytes`: what the terminal takes now is written, the rest waits.
    // `failed` when the terminal refused them outright (it has gone away);
    // they are dropped then.
    Sent send(const std::string& bytes);
    // Write more of what waits, without waiting.
    Sent flush();

    int input_fd() const { return in_; }

    // True once after the program was continued from a stop: the terminal
    // is raw again, but the screen must be drawn anew.
    static bool take_continued();

private:
    int in_, out_;
    termios saved_{};
    bool have_saved_ = false;
    bool entered_ = false;
    std::string pending_;
};

}  // namespace posix
