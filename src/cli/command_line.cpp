/*
 * Turns argv into an Arguments record, or into an exit status once the help, the version or an
 * error has been printed. parse() merges the built-in options with the command's own into one
 * table of pointers, builds getopt_long's short and long tables from it, and maps returned codes
 * back through the same table, so its order must not change during a scan. Options and operands
 * are collected as they come; a bad option ends the scan at once, while help, version and the
 * operand count wait until the scan is over. The scan uses getopt's global variables, so two calls
 * must not overlap.
 */
#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstdlib>

#include "version.h"

namespace cli {
namespace {

// parse() recognises this object and Version by address, so the table must point at these very
// objects, not at copies.
const Option Help{"--help", 'h', "", "show this help and exit"};
const Option Version{"--version", 0, "", "show the version and exit"};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The option's spelling in the usage line: its short form where it has one.
std::string short_form(const Option& o) { return o.letter ? std::string("-") + o.letter : o.name; }

Outcome usage_error(const Command& command, const std::string& problem, std::FILE* err) {
    std::fprintf(err, "%s: %s (see %s --help)\n%s\n", command.name.c_str(), problem.c_str(), command.name.c_str(),
                 usage(command).c_str());
    return {false, 2};
}

// The pointers lead into command.options, so the command must outlive the list and its options
// must not be added to or moved meanwhile.
std::vector<const Option*> all_options(const Command& command) {
    std::vector<const Option*> all{&Help, &Version};
    for (const Option& o : command.options) all.push_back(&o);
    return all;
}

void print_help(const Command& command, std::FILE* out) {
    std::fprintf(out, "%s\n%s\n\n", usage(command).c_str(), command.summary.c_str());
    std::vector<const Option*> all = all_options(command);
    auto left = [](const Option* o) {
        // Long forms in one column, as in every GNU program's help.
        std::string text = (o->letter ? short_form(*o) + ", " : "    ") + o->name;
        return o->argument.empty() ? text : text + " " + o->argument;
    };
    size_t width = 0;
    for (const Option* o : all) width = std::max(width, left(o).size());
    for (const Option* o : all)
        std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), left(o).c_str(), o->help.c_str());
    if (!command.details.empty()) std::fprintf(out, "\n%s\n", command.details.c_str());
}

// What getopt_long returns for the option: its letter, or a number past
// every character for one with none.
int code_of(const std::vector<const Option*>& all, size_t i) {
    // With Help and Version at the front, -h gives 104 and --version, at index 1 without a letter,
    // gives 257. The unsigned cast keeps a letter's code from going negative.
    return all[i]->letter ? static_cast<unsigned char>(all[i]->letter) : 256 + static_cast<int>(i);
}

const Option* option_of(const std::vector<const Option*>& all, int code) {
    for (size_t i = 0; i < all.size(); ++i)
        if (code_of(all, i) == code) return all[i];
    return nullptr;
}

// Why a word that begins with "--" was not taken: an unknown name, or the
// beginning of more than one.
std::string unknown_long(const std::vector<const Option*>& all, const std::string& word) {
    // For "--ver=1" the name compared is "--ver"; the message for an unknown option still quotes
    // the whole word.
    std::string name = word.substr(0, word.find('='));
    std::string candidates;
    int n = 0;
    for (const Option* o : all)
        if (o->name.compare(0, name.size(), name) == 0) candidates += (n++ ? ", " : "") + o->name;
    // A bare "--" before '=' is the beginning of all long names, so it is reported as unknown
    // instead of listing the entire table.
    if (n > 1 && name != "--") return "option " + quoted(name) + " is ambiguous (" + candidates + ")";
    return "unknown option " + quoted(word);
}

}  // namespace

std::string usage(const Command& command) {
    std::string text = "usage: " + command.name;
    for (const Option& o : command.options)
        text += " [" + short_form(o) + (o.argument.empty() ? "" : " " + o.argument) + "]";
    if (!command.operands.empty()) text += " " + command.operands;
    return text;
}

Outcome parse(const Command& command, int argc, const char* const* argv, Arguments& arguments, std::FILE* out,
              std::FILE* err) {
    const std::vector<const Option*> all = all_options(command);
    // "-": every operand handed back in its place, whatever POSIXLY_CORRECT
    // says; ":": a missing value told apart from an unknown option.
    std::string letters = "-:";
    // The entries borrow the name strings, past their leading "--", so those must stay alive until
    // the scan ends.
    std::vector<struct option> longs;
    for (size_t i = 0; i < all.size(); ++i) {
        const Option& o = *all[i];
        int has_value = o.argument.empty() ? no_argument : required_argument;
        // With Help and an option 'o' that takes a value, the string becomes "-:ho:".
        if (o.letter) letters += std::string(1, o.letter) + (has_value ? ":" : "");
        longs.push_back({o.name.c_str() + 2, has_value, nullptr, code_of(all, i)});
    }
    longs.push_back({nullptr, 0, nullptr, 0});

    // getopt_long takes the words as its own to reorder: it gets a copy.
    std::vector<char*> words;
    for (int i = 0; i < argc; ++i) words.push_back(const_cast<char*>(argv[i]));
    words.push_back(nullptr);
    const Option* answer = nullptr;  // --help or --version, the first given
    int value_word = -1;             // the word the last value was taken from
    opterr = 0;
    optind = 0;  // a fresh scan
    for (;;) {
        // Taken before the call because getopt_long moves optind on. In a run of short options
        // such as -ab, optind stays on the word until its last letter is read.
        int at = std::max(optind, 1);  // the word being read
        int code = getopt_long(argc, words.data(), letters.c_str(), longs.data(), nullptr);
        if (code == -1) break;
        if (code == 1) {
            arguments.operands.push_back(optarg);
            continue;
        }
        const std::string word = words[at];
        const bool is_long = word.compare(0, 2, "--") == 0;
        if (code == '?') {
            // optopt is 0 for an unknown or ambiguous long name, but holds the option's code when
            // a switch was given "=value".
            if (is_long && optopt == 0) return usage_error(command, unknown_long(all, word), err);
            if (is_long) return usage_error(command, "option " + option_of(all, optopt)->name + " takes no value", err);
            std::string letter = std::string("-") + static_cast<char>(optopt);
            return usage_error(command,
                               "unknown option " + quoted(letter) + (word == letter ? "" : " in " + quoted(word)), err);
        }
        const Option* option = option_of(all, code == ':' ? optopt : code);
        const std::string typed = is_long ? option->name : short_form(*option);
        if (code == ':') return usage_error(command, "option " + typed + " needs " + option->argument, err);
        if (option == &Help || option == &Version) {
            if (!answer) answer = option;
            continue;
        }
        std::string value = optarg ? optarg : "";
        // A value in its own word starts where that word starts; an attached one points inside its
        // word. Comparing pointers thus finds the separate case: in "-o --" the "--" is a value
        // and must not count as the end of the options.
        if (optarg && optarg == words[optind - 1]) value_word = optind - 1;
        arguments.options.push_back({option->name, typed, value});
    }
    // getopt_long takes "--" away; a program without operands takes no "--"
    // either: every word is an option it knows or a mistake.
    bool ended = optind > 1 && optind - 1 != value_word && std::string(words[optind - 1]) == "--";
    // Pushed as an operand, "--" exceeds the maximum of 0 and is the word the error below names.
    if (ended && command.max_operands == 0) arguments.operands.push_back("--");
    for (int i = optind; i < argc; ++i) arguments.operands.push_back(words[i]);

    // Answered before the operands are counted, so --help works without the operands a run needs.
    if (answer == &Help) {
        print_help(command, out);
        return {false, 0};
    }
    if (answer == &Version) {
        std::fprintf(out, "%s %s\n", command.name.c_str(), House_version);
        return {false, 0};
    }
    size_t n = arguments.operands.size();
    if (n > command.max_operands) {
        // The first operand past the limit: with a maximum of 1, index 1 is the second one.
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
    // The cut counts bytes before escaping, so 120 unprintable bytes become 480 characters plus
    // the dots. Reading them as unsigned keeps bytes from 0x80 up positive, for the range test and
    // for two hex digits.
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
    // Unset and empty both give "". On failure `kind` still holds the rejected text; on success
    // `error` is left untouched.
    kind = hardware ? hardware : "";
    if (kind == "" || kind == "pc" || kind == "sim") return true;
    error = "HOUSECTL_HARDWARE is \"" + shown(kind) +
            "\", which names no house: set it to pc (the real house) or sim (the simulated house)";
    return false;
}

}  // namespace cli
