#pragma once
// The clear (F9) asked for from outside the house: the one command that
// may come in, and only when the owner has turned the remote clear on.
// Another thread (the MQTT bridge's) asks for it; the controller's own
// takes it at a boundary of its loop, where it becomes the F9 key pressed.
// Nothing but the request crosses, so one atomic flag is the whole of it:
// two requests before the loop looks are one press, as with the key.
#include <atomic>

class RemoteClear {
public:
    // From any thread.
    void ask() { asked_.store(true, std::memory_order_release); }
    // The controller's thread: a look that costs a load, then the request
    // taken (true once for each time it was asked).
    bool asked() const { return asked_.load(std::memory_order_relaxed); }
    bool take() { return asked_.exchange(false, std::memory_order_acquire); }

private:
    std::atomic<bool> asked_{false};
};
