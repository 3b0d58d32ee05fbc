#pragma once
// The remote clear on the bridge's side of the link: each message of the
// command topic judged where it arrives (on the bridge's thread, or at the
// simulated broker's moment), and only a clear with the right code handed
// across to the controller, which takes it at its next boundary as the F9
// key pressed. Everything else changes nothing and is said in the system
// log: a wrong or missing code at once; three of them within ten minutes
// lock every command from the hub out for ten minutes, said when it begins
// and when it ends (with the count of the commands refused meanwhile); a
// message that is retained, too long or no clear command, and a command
// during the lockout, is refused and counted, told at once and from then on
// at most once a minute. The code itself is never written anywhere.
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/remote_clear.h"
#include "platform/system_log.h"

namespace mqtt {

// What the hub's alarm panel sends on its disarm, as its discovery
// document has it render the command: {"action":"DISARM","code":"..."}.
constexpr const char* Clear_command_template = "{\"action\":{{ action | tojson }},\"code\":{{ code | tojson }}}";
constexpr const char* Clear_action = "DISARM";
// A clear is a few dozen bytes; a message longer than this is none.
constexpr size_t Command_limit = 512;

// A message of the command topic read as the panel sends it: an object of
// "action" (the clear's, nothing else) and "code" (a string; null or absent
// when none was given), and no other member. False for anything else; true
// for a clear, with `code` the code it gives (nothing for none).
bool parse_clear(std::string_view payload, std::optional<std::string>& code);
// Whether `given` is `code`, in a time that depends on the length of
// `given` alone, never on how much of it is right.
bool same_code(std::string_view given, std::string_view code);

class RemoteClearGate {
public:
    static constexpr int Wrong_codes = 3;        // the wrong codes that lock it
    static constexpr double Wrong_window = 600;  // within this many seconds
    static constexpr double Lockout = 600;       // locked for this long
    static constexpr double Refusals_told = 60;  // refusals told at most this often
    static constexpr double Never = std::numeric_limits<double>::infinity();

    // `code`: the owner's; a right one asks `clear` for the clear.
    RemoteClearGate(std::string code, RemoteClear& clear, SystemLog* log);

    // A message of the command topic at `now` (seconds on the link's clock).
    void take(std::string_view payload, bool retained, double now);
    // What is due at `now` (the lockout's end, refusals not yet told); when
    // the next thing will be due.
    double step(double now);
    bool locked(double now) const { return now < locked_until_; }

private:
    void refuse(const char* why, double now);
    void wrong(const char* what, double now);
    void say(LogSeverity severity, const std::string& text);

    std::string code_;
    RemoteClear& clear_;
    SystemLog* log_;
    std::deque<double> wrong_at_;  // the wrong codes within the window
    double locked_until_ = -Never;
    bool lockout_told_ = true;  // its end said (none yet)
    uint64_t refused_in_lockout_ = 0;
    // Messages refused for their form: in all, and since the last line.
    uint64_t refused_ = 0, untold_ = 0;
    double next_told_ = -Never;  // the next line about them may come then
};

}  // namespace mqtt
