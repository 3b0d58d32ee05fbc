/*
 * Turns argv into a checked list of options and operands, or into an exit status when the program
 * should stop. parse() looks option words up with find(), where the built-in options come before
 * the program's own, and ends early on help, version or the first mistake; the operands are
 * counted after the loop. usage() supplies the line that both the help and the error message
 * print. Separately, hardware_kind() checks an environment setting and uses shown() to quote a bad
 * one.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cstdlib>

#include "version.h"

namespace cli {
namespace {

// parse() recognises these two by address, so find() has to return pointers to these very objects,
// not to copies.
const Option Help{"--help", "", "show this help and exit"};
const Option Version{"--version", "", "show the version and exit"};
// The short spelling of --help, which every program takes too.
const char* const Help_short = "-h";

// A match among the program's own options points into command.options, so it holds only while that
// vector is unchanged. Null means an unknown option.
const Option* find(const Command& command, const std::string& name) {
    if (name == Help.name || name == Help_short) return &Help;
    if (name == Version.name) return &Version;
    for (const Option& o : command.options)
        if (o.name == name) return &o;
    return nullptr;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

Outcome usage_error(const Command& command, const std::string& problem, std::FILE* err) {
    std::fprintf(err, "%s: %s (see %s --help)\n%s\n", command.name.c_str(), problem.c_str(), command.name.c_str(),
                 usage(command).c_str());
    return {false, 2};
}

void print_help(const Command& command, std::FILE* out) {
    std::fprintf(out, "%s\n%s\n\n", usage(command).c_str(), command.summary.c_str());
    std::vector<const Option*> all{&Help, &Version};
    for (const Option& o : command.options) all.push_back(&o);
    size_t width = 0;
    auto left = [](const Option* o) {
        if (o == &Help) return std::string(Help_short) + ", " + o->name;
        return o->argument.empty() ? o->name : o->name + " " + o->argument;
    };
    // The first pass finds the widest left column; the second pads the others to it, so the help
    // texts line up.
    for (const Option* o : all) width = std::max(width, left(o).size());
    for (const Option* o : all)
        std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), left(o).c_str(), o->help.c_str());
    if (!command.details.empty()) std::fprintf(out, "\n%s\n", command.details.c_str());
}

}  // namespace

std::string usage(const Command& command) {
    std::string text = "usage: " + command.name;
    for (const Option& o : command.options) text += " [" + o.name + (o.argument.empty() ? "" : " " + o.argument) + "]";
    if (!command.operands.empty()) text += " " + command.operands;
    return text;
}

Outcome parse(const Command& command, int argc, const char* const* argv, Arguments& arguments, std::FILE* out,
              std::FILE* err) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // A program without operands takes no "--" either: every word is
        // an option it knows or a mistake.
        if (!options_ended && word == "--" && command.max_operands > 0) {
            options_ended = true;
            continue;
        }
        // A lone "-" and an empty word are operands. So is "--" when the program takes none, and
        // the count after the loop then rejects it.
        if (options_ended || word == "-" || word.empty() || word[0] != '-' || word == "--") {
            arguments.operands.push_back(word);
            continue;
        }
        std::string name = word, value;
        bool joined = false;
        size_t equals = word.find('=');
        // Only long options are split, and at the first '=': "--since=a=b" gives the value "a=b",
        // while "-o=x" is looked up whole.
        if (word.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
            joined = true;
        }
        const Option* option = find(command, name);
        if (!option) return usage_error(command, "unknown option " + quoted(word), err);
        if (option->argument.empty()) {
            if (joined) return usage_error(command, "option " + name + " takes no value", err);
        } else if (!joined) {
            if (i + 1 >= argc) return usage_error(command, "option " + name + " needs " + option->argument, err);
            // The next word is the value even if it starts with a dash; advancing i keeps the loop
            // from reading it again as an option.
            value = argv[++i];
        }
        if (option == &Help) {
            print_help(command, out);
            return {false, 0};
        }
        if (option == &Version) {
            std::fprintf(out, "%s %s\n", command.name.c_str(), House_version);
            return {false, 0};
        }
        arguments.options.emplace_back(name, value);
    }
    size_t n = arguments.operands.size();
    if (n > command.max_operands) {
        // With at most one operand allowed and three given, index 1 is the first one too many.
        const std::string& extra = arguments.operands[command.max_operands];
        return usage_error(command,
                           command.max_operands == 0 ? "takes no arguments, but was given " + quoted(extra)
                                                     : "unexpected argument " + quoted(extra),
                           err);
    }
    if (n < command.min_operands) return usage_error(command, "missing " + command.operands, err);
    return {true, 0};
}

std::string shown(const std::string& value) {
    constexpr size_t Longest = 120;
    std::string out;
    // The cut counts bytes before escaping, so 120 unprintable ones become 480 characters. Taking
    // them as unsigned keeps bytes from 0x80 up positive, so %02X prints two digits.
    for (unsigned char ch : value.substr(0, Longest)) {
        if (ch >= 0x20 && ch < 0x7F) {
            out += static_cast<char>(ch);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", ch);
            out += esc;
        }
    }
    if (value.size() > Longest) out += "...";
    return out;
}

bool hardware_kind(std::string& kind, std::string& error) {
    const char* hardware = std::getenv("HOUSECTL_HARDWARE");
    // A std::string cannot be built from a null pointer, so an unset variable is turned into an
    // empty one here. On failure, kind keeps the rejected text.
    kind = hardware ? hardware : "";
    if (kind == "" || kind == "pc" || kind == "sim") return true;
    error = "HOUSECTL_HARDWARE is \"" + shown(kind) +
            "\", which names no house: set it to pc (the real house) or sim (the simulated house)";
    return false;
}

}  // namespace cli
