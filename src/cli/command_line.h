#pragma once
// The command line of a house program: --help (also -h) and --version, the
// program's own options, its operands, and one rule for everything else.
// Nothing is opened or touched before the command line has been accepted.
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

struct Option {
    std::string name;      // its long form: "--output"
    char letter;           // its short form ('o' for -o), or 0 for none
    std::string argument;  // what the value is called in the help ("FILE"); empty: a switch
    std::string help;      // one line
};

struct Command {
    std::string name;      // as the user types it: "housectl"
    std::string operands;  // the usage's operand part: "SCENARIO", "[DIR]", "" for none
    size_t min_operands = 0, max_operands = 0;
    std::string summary;  // one line: what the program does
    std::string details;  // the rest of the help, may be empty
    std::vector<Option> options;
};

// An option as it was given.
struct Given {
    std::string name;   // its long form: "--output"
    std::string typed;  // how the user wrote it, for messages: "-o", or "--output" for "--out"
    std::string value;  // "" for a switch
};

struct Arguments {
    std::vector<std::string> operands;
    std::vector<Given> options;  // in the order given
};

// What parse() found: run with the arguments, or exit with `status`
// (0 after --help or --version, 2 after a usage error).
struct Outcome {
    bool run = false;
    int status = 0;
};

// Reads argv with getopt_long: short options may be run together and take
// their value attached (-ox.html) or as the next word; a long option may be
// shortened to any unambiguous beginning (--vers) and take its value after
// '=' or as the next word; options and operands may come in any order, and
// "--" ends the options of a program that takes operands. The whole line is
// checked first: anything not understood prints one line naming it and the
// usage line to `err`. Then --help (or -h) prints the help to `out`, or
// --version "NAME VERSION", whichever came first.
Outcome parse(const Command& command, int argc, const char* const* argv, Arguments& arguments, std::FILE* out = stdout,
              std::FILE* err = stderr);

// "usage: NAME [-o FILE] [--since DATE] OPERANDS": each option by its short
// form where it has one.
std::string usage(const Command& command);

// A setting as an error message repeats it: on one line, with no byte that
// a terminal would act on (shown as \xHH), and cut after 120 characters.
std::string shown(const std::string& value);

// HOUSECTL_HARDWARE: unset or empty and "pc" name the real PC, "sim" the
// simulated house. Anything else is false, with the message in `error`.
bool hardware_kind(std::string& kind, std::string& error);

}  // namespace cli
