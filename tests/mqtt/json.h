/*
 * Turns JSON text into a tree of Value nodes by recursive descent. parse() makes a Reader for one
 * pass; its document() reads a single value, and value() calls itself for array items and object
 * members and text() for strings and keys. They share the position at_, which only moves forward.
 * A false from any of them travels up through the calls and becomes nullopt, so a partly filled
 * tree never reaches the caller.
 */
#pragma once
// A small strict JSON reader for the tests: what the bridge publishes is
// read back as a subscriber would, so a document that is no valid JSON
// fails where it is parsed.
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testjson {

// kind tells which of the other fields holds the content; the rest keep their defaults.
struct Value {
    enum Kind { null, boolean, number, string, array, object } kind = null;
    bool b = false;
    double n = 0;
    std::string s;
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;  // in document order

    bool has(const std::string& key) const { return find(key) != nullptr; }
    // The pointer leads into members, so it is good only while this Value lives and members is
    // unchanged.
    const Value* find(const std::string& key) const {
        for (const auto& [k, v] : members)
            if (k == key) return &v;
        return nullptr;
    }
    // The member `key`; a null value when there is none.
    const Value& operator[](const std::string& key) const {
        // One shared null serves every missing key, so a chained lookup such as v["a"]["b"] works
        // without "a". It reads like a member that is null; has() tells the two apart.
        static const Value none;
        const Value* v = find(key);
        return v ? *v : none;
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& m : members) out.push_back(m.first);
        return out;
    }
};

class Reader {
public:
    explicit Reader(const std::string& text) : t_(text) {}

    std::optional<Value> document() {
        Value v;
        if (!value(v)) return std::nullopt;
        blanks();
        // Anything but blanks after the value fails the document: "{} x" stops at the x.
        if (at_ != t_.size()) return std::nullopt;
        return v;
    }

private:
    void blanks() {
        while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t' || t_[at_] == '\n' || t_[at_] == '\r')) ++at_;
    }
    // Moves at_ only on a full match, so value() can try one word after another from the same
    // place.
    bool literal(const char* word) {
        std::string w = word;
        if (t_.compare(at_, w.size(), w) != 0) return false;
        at_ += w.size();
        return true;
    }
    // Code 0xFC gives the two bytes C3 BC; 0x2591 gives the three bytes E2 96 91.
    static void utf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // Expects at_ on the opening quote and leaves it just past the closing one.
    bool text(std::string& out) {
        if (at_ >= t_.size() || t_[at_] != '"') return false;
        ++at_;
        while (at_ < t_.size() && t_[at_] != '"') {
            // Unsigned, since bytes from 0x80 up could be negative as plain char and be refused as
            // control characters below.
            unsigned char ch = static_cast<unsigned char>(t_[at_++]);
            if (ch < 0x20) return false;
            if (ch != '\\') {
                out += static_cast<char>(ch);
                continue;
            }
            if (at_ >= t_.size()) return false;
            char e = t_[at_++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (at_ + 4 > t_.size()) return false;
                std::string hex = t_.substr(at_, 4);
                char* end = nullptr;
                unsigned code = static_cast<unsigned>(std::strtoul(hex.c_str(), &end, 16));
                // strtoul stops at the first character that is no hex digit: for "00g1" end is two
                // past the start, and the escape is refused.
                if (end != hex.c_str() + 4) return false;
                at_ += 4;
                utf8(out, code);
                break;
            }
            default: return false;
            }
        }
        // The loop also ends when the text runs out, which means the closing quote is missing.
        if (at_ >= t_.size()) return false;
        ++at_;
        return true;
    }
    bool value(Value& v) {
        blanks();
        if (at_ >= t_.size()) return false;
        char ch = t_[at_];
        if (ch == '{') {
            v.kind = Value::object;
            ++at_;
            blanks();
            if (at_ < t_.size() && t_[at_] == '}') return ++at_, true;
            for (;;) {
                blanks();
                std::string key;
                if (!text(key)) return false;
                // Checked before the member is read, so find() never has two matches to choose
                // from.
                if (v.has(key)) return false;  // a key twice is refused
                blanks();
                if (at_ >= t_.size() || t_[at_++] != ':') return false;
                Value member;
                if (!value(member)) return false;
                v.members.emplace_back(key, std::move(member));
                blanks();
                // After a comma the loop demands another key, so {"a":1,} fails in text() at the
                // brace.
                if (at_ < t_.size() && t_[at_] == ',') { ++at_; continue; }
                if (at_ < t_.size() && t_[at_] == '}') return ++at_, true;
                return false;
            }
        }
        if (ch == '[') {
            v.kind = Value::array;
            ++at_;
            blanks();
            if (at_ < t_.size() && t_[at_] == ']') return ++at_, true;
            for (;;) {
                Value item;
                if (!value(item)) return false;
                v.items.push_back(std::move(item));
                blanks();
                // As with objects, a trailing comma fails: value() finds nothing it can read at
                // the bracket.
                if (at_ < t_.size() && t_[at_] == ',') { ++at_; continue; }
                if (at_ < t_.size() && t_[at_] == ']') return ++at_, true;
                return false;
            }
        }
        if (ch == '"') {
            v.kind = Value::string;
            return text(v.s);
        }
        if (literal("true")) return v.kind = Value::boolean, v.b = true, true;
        if (literal("false")) return v.kind = Value::boolean, v.b = false, true;
        if (literal("null")) return v.kind = Value::null, true;
        // What is left can only be a number. The scan collects its characters loosely and strtod
        // judges them: in "1.2.3" it stops after "1.2", short of the end, so the value is refused.
        size_t start = at_;
        if (at_ < t_.size() && t_[at_] == '-') ++at_;
        while (at_ < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[at_])) || t_[at_] == '.' ||
                                   t_[at_] == 'e' || t_[at_] == 'E' || t_[at_] == '+' || t_[at_] == '-'))
            ++at_;
        if (at_ == start) return false;
        std::string number = t_.substr(start, at_ - start);
        char* end = nullptr;
        v.kind = Value::number;
        v.n = std::strtod(number.c_str(), &end);
        return end == number.c_str() + number.size();
    }

    // A reference, not a copy: the text must outlive the Reader.
    const std::string& t_;
    size_t at_ = 0;
};

inline std::optional<Value> parse(const std::string& text) { return Reader(text).document(); }

}  // namespace testjson
