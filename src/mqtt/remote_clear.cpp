// The remote clear's gate: the command topic's messages read, the code
// compared, the wrong ones counted towards the lockout, the refusals told.
#include "mqtt/remote_clear.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace mqtt {
namespace {

// Whole minutes, the rest cut off: 600 gives "10 minutes".
std::string minutes(double seconds) { return std::to_string(static_cast<int>(seconds / 60)) + " minutes"; }

}  // namespace

bool parse_clear(std::string_view payload, std::optional<std::string>& code) {
    code.reset();
    // With exceptions off, malformed text gives a discarded value, which is no object, so nothing
    // a sender writes throws here.
    nlohmann::json doc = nlohmann::json::parse(payload.begin(), payload.end(), nullptr, false);
    if (!doc.is_object()) return false;  // a discarded document is none either
    for (const auto& [key, value] : doc.items())
        if (key != "action" && key != "code") return false;
    auto action = doc.find("action");
    // The type is checked before get_ref, which throws when the value is no string.
    if (action == doc.end() || !action->is_string() || action->get_ref<const std::string&>() != Clear_action)
        return false;
    auto given = doc.find("code");
    if (given == doc.end() || given->is_null()) return true;
    if (!given->is_string()) return false;
    code = given->get<std::string>();
    return true;
}

// A difference in length is noted first and can't be undone, because the loop only adds bits.
// Given "12" against "1234", `difference` starts at 1, both bytes match, and the result is still
// false. The modulo keeps the index inside a shorter `code`. Two empty texts compare equal, so the
// caller must turn an empty code away first.
bool same_code(std::string_view given, std::string_view code) {
    // Every byte given is looked at, whatever the first difference.
    unsigned difference = given.size() != code.size();
    for (size_t i = 0; i < given.size(); ++i) {
        unsigned char against = code.empty() ? 0 : static_cast<unsigned char>(code[i % code.size()]);
        difference |= static_cast<unsigned char>(given[i]) ^ against;
    }
    return difference == 0;
}

RemoteClearGate::RemoteClearGate(std::string code, RemoteClear& clear, SystemLog* log)
    : code_(std::move(code)), clear_(clear), log_(log) {}

void RemoteClearGate::say(LogSeverity severity, const std::string& text) {
    if (log_) log_->write(severity, text);
}

// The order of the checks matters: a malformed message is refused without counting as a wrong
// code, and during a lockout the code isn't compared at all, so even the right one is refused.
void RemoteClearGate::take(std::string_view payload, bool retained, double now) {
    // A lockout that has ended is said before what comes after it.
    step(now);
    // A retained command would come again with every new subscription.
    if (retained) return refuse("retained", now);
    if (payload.size() > Command_limit) return refuse("too long", now);
    std::optional<std::string> code;
    if (!parse_clear(payload, code)) return refuse("not a clear command", now);
    if (locked(now)) {
        ++refused_in_lockout_;
        return refuse("locked out", now);
    }
    if (!code || code->empty()) return wrong("no code", now);
    if (!same_code(*code, code_)) return wrong("wrong code", now);
    // A right code forgets the wrong ones before it: after two wrong and one right, the next wrong
    // one is 1 of 3.
    wrong_at_.clear();
    say(LogSeverity::notice, "clear from the hub");
    clear_.ask();
}

// An entry exactly Wrong_window old no longer counts. Wrong codes at 0, 300 and 599 lock the gate;
// at 0, 300 and 600 the first has gone and the count is 2.
void RemoteClearGate::wrong(const char* what, double now) {
    while (!wrong_at_.empty() && wrong_at_.front() <= now - Wrong_window) wrong_at_.pop_front();
    wrong_at_.push_back(now);
    say(LogSeverity::warning, std::string("clear from the hub refused: ") + what + " (" +
                                  std::to_string(wrong_at_.size()) + " of " + std::to_string(Wrong_codes) + " within " +
                                  minutes(Wrong_window) + ")");
    if (wrong_at_.size() < static_cast<size_t>(Wrong_codes)) return;
    // Counting starts from nothing once the lockout ends.
    wrong_at_.clear();
    locked_until_ = now + Lockout;
    lockout_told_ = false;
    refused_in_lockout_ = 0;
    say(LogSeverity::warning, "commands from the hub locked out for " + minutes(Lockout) + " after " +
                                  std::to_string(Wrong_codes) + " wrong codes");
}

// A refusal at 0 is told and sets `next_told_` to 60; those at 10 and 20 are only counted, and a
// step at 60 tells "2 more" and "3 in all". As `take` steps first, `untold_` is 0 whenever the
// line below is written.
void RemoteClearGate::refuse(const char* why, double now) {
    ++refused_;
    if (now < next_told_) {
        ++untold_;
        return;
    }
    say(LogSeverity::warning,
        std::string("command from the hub refused: ") + why + " (" + std::to_string(refused_) + " in all)");
    next_told_ = now + Refusals_told;
}

double RemoteClearGate::step(double now) {
    if (!lockout_told_ && !locked(now)) {
        lockout_told_ = true;
        say(LogSeverity::warning, "commands from the hub taken again after the lockout (" +
                                      std::to_string(refused_in_lockout_) + " refused during it)");
    }
    if (untold_ > 0 && now >= next_told_) {
        say(LogSeverity::warning, "commands from the hub refused: " + std::to_string(untold_) +
                                      " more since the last line (" + std::to_string(refused_) + " in all)");
        untold_ = 0;
        next_told_ = now + Refusals_told;
    }
    // Infinity when neither a lockout's end nor an untold refusal is outstanding.
    return std::min(lockout_told_ ? Never : locked_until_, untold_ > 0 ? next_told_ : Never);
}

}  // namespace mqtt
