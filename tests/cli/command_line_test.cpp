// The command line of every program, through the programs: --help and
// --version answer and succeed, anything else is a usage error, and none
// opens anything in the working directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "support/spawn.h"
#include "support/workdir.h"
#include "version.h"

namespace {

// The name is compared with the program's output, capitals included, while the path is the word
// that gets spawned. They are kept apart because the two need not match: the page viewer must
// answer "usage: PAGEVIEW" whatever its path looks like.
struct Program {
    const char* name;
    const char* path;
};
const Program Housectl{"housectl", HOUSECTL_PATH};
const Program Housesim{"housesim", HOUSESIM_PATH};
const Program Pageview{"PAGEVIEW", PAGEVIEW_PATH};
const Program Bitscan{"bitscan", BITSCAN_PATH};
const Program Housereport{"housereport", HOUSEREPORT_PATH};

// The real house is asked for, and there is no terminal: a program that got
// past its command line would refuse for the terminal, or touch the ports.
const std::vector<std::string> Real_house{"HOUSECTL_HARDWARE=pc"};

// Looks at the test process's own current directory, so it has to be called while the WorkDir of
// the case is still in scope.
bool empty_directory() { return std::filesystem::is_empty(std::filesystem::current_path()); }

// Without a newline, find gives npos and substr returns the whole text; an empty text gives an
// empty line, not an exception.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(CommandLine, HelpAndVersionAnswerAndSucceed) {
    for (const Program& p : {Housectl, Housesim, Pageview, Bitscan, Housereport}) {
        WorkDir dir;
        spawn::Ran help = spawn::run({p.path, "--help"}, Real_house);
        EXPECT_EQ(help.status, 0) << p.name << help.err;
        // rfind with start position 0 can match at the very beginning and nowhere else, so a
        // result of 0 means "starts with". The same idiom serves the other prefix checks below.
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + p.name, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
        spawn::Ran h = spawn::run({p.path, "-h"}, Real_house);
        EXPECT_EQ(h.status, 0) << p.name << h.err;
        // The short form is held to the full text of --help, so the checks on the wording above
        // need not be repeated for it.
        EXPECT_EQ(h.out, help.out) << p.name;
        EXPECT_EQ(h.err, "");

        // Long options may be shortened while they stay unambiguous.
        spawn::Ran he = spawn::run({p.path, "--he"}, Real_house);
        EXPECT_EQ(he.status, 0) << p.name << he.err;
        EXPECT_EQ(he.out, help.out) << p.name;

        for (const char* spelled : {"--version", "--vers"}) {
            spawn::Ran version = spawn::run({p.path, spelled}, Real_house);
            EXPECT_EQ(version.status, 0) << p.name << " " << spelled;
            // The whole output is compared: name, one blank, version, one newline. An extra line
            // or a missing newline fails, for the full spelling and the shortened one alike.
            EXPECT_EQ(version.out, std::string(p.name) + " " + House_version + "\n");
            EXPECT_EQ(version.err, "");
        }
        // Checked after all five runs (--help, -h, --he, --version, --vers), so a file left by any
        // of them shows up here.
        EXPECT_TRUE(empty_directory()) << p.name;
    }
}

TEST(CommandLine, AnyOtherArgumentIsAUsageErrorBeforeAnythingIsOpened) {
    struct Case {
        Program program;
        std::vector<std::string> args;
        // Quotation marks are part of the expected text where the program repeats an argument.
        // That makes the empty argument visible, as "", and keeps "-" from matching any dash in
        // the message.
        const char* named;  // what the error line names
    };
    // The pair --help --bogus shows that a valid request for help does not hide a later mistake.
    // In "-hv" the h alone would be fine, yet the line must still show the cluster as typed.
    // Housesim has a case with no arguments because it is the one that demands an operand.
    const Case cases[] = {
        {Housectl, {"house.log"}, "\"house.log\""},
        {Housectl, {"--bogus"}, "\"--bogus\""},
        {Housectl, {"-hv"}, "\"-hv\""},
        {Housectl, {"--help", "--bogus"}, "\"--bogus\""},
        {Housectl, {"--versions"}, "\"--versions\""},
        {Housectl, {"--help=me"}, "--help takes no value"},
        {Housectl, {"--"}, "\"--\""},
        {Housectl, {""}, "\"\""},
        {Housectl, {"-"}, "\"-\""},
        {Housesim, {}, "missing SCENARIO"},
        {Housesim, {"a.scn", "b.scn"}, "\"b.scn\""},
        {Housesim, {"--bogus", "a.scn"}, "\"--bogus\""},
        {Housesim, {"--version=2"}, "--version takes no value"},
        {Pageview, {"menu0.log"}, "\"menu0.log\""},
        {Pageview, {"--next"}, "\"--next\""},
        {Bitscan, {"0x380"}, "\"0x380\""},
        {Bitscan, {"-v"}, "\"-v\""},
    };
    for (const Case& c : cases) {
        WorkDir dir;
        std::vector<std::string> argv{c.program.path};
        // The path goes first as the program's own name. For the case without arguments nothing is
        // inserted and the path stands alone.
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        spawn::Ran r = spawn::run(argv, Real_house);
        std::string what = std::string(c.program.name) + " with " + std::to_string(c.args.size()) + " arguments";
        // Status 2 with nothing on standard output sets a usage error apart from an answer, which
        // is status 0 with nothing on standard error.
        EXPECT_EQ(r.status, 2) << what << r.err;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(first_line(r.err).rfind(std::string(c.program.name) + ": ", 0), 0u) << r.err;
        // The usage text follows in the same stream, so the search stops at the first line; a
        // match further down would not show that the error itself names the argument.
        EXPECT_NE(first_line(r.err).find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("usage: ") + c.program.name), std::string::npos) << r.err;
        EXPECT_TRUE(empty_directory()) << what;
    }
}

TEST(CommandLine, HousesimTakesAScenarioNamedLikeAnOptionAfterDoubleDash) {
    WorkDir dir;
    // Long enough for start-up's 2 s and the first serial lines.
    std::ofstream("-night.scn") << "start 12-01-2025 12:00:00\nrun 4\n";
    // The temporary stream above is destroyed at its semicolon, so the scenario is flushed and
    // closed before the program starts. Without the "--", the leading dash would make the name an
    // option.
    spawn::Ran r = spawn::run({HOUSESIM_PATH, "--", "-night.scn"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The last digit of the seconds is left off, so a stamp from 12:00:00 to 12:00:09 will do.
    EXPECT_NE(r.out.find("12:00:0"), std::string::npos);
}

}  // namespace

TEST(CommandLine, AnUnknownHardwareIsRefusedOnOneLineThatTheTerminalCannotActOn) {
    // The value is repeated for the user, but an escape in it must reach
    // the terminal as text: "\x1B" rather than a control sequence.
    for (const Program& program : {Housectl, Bitscan}) {
        WorkDir dir;
        // The value holds two control characters, an escape and a newline. The newline matters as
        // well: printed raw, it would split the message over two lines.
        spawn::Ran r = spawn::run({program.path}, {"HOUSECTL_HARDWARE=a\x1b[2Jb\nc"});
        EXPECT_EQ(r.status, 2) << program.name << r.err;
        // Comparing the whole of standard error also proves that no usage text follows, unlike
        // after a bad argument. The doubled backslashes stand for one printed backslash, so the
        // escape must arrive as the four characters \x1B.
        EXPECT_EQ(r.err, std::string(program.name) +
                             ": HOUSECTL_HARDWARE is \"a\\x1B[2Jb\\x0Ac\", which names no house: set it to pc (the "
                             "real house) or sim (the simulated house)\n")
            << program.name;
        EXPECT_TRUE(empty_directory()) << program.name;
    }
}

namespace {

// The parser on a command of its own with options of every kind: a short
// and long one with a value, a long one with a value, two switches, and two
// long forms that begin alike.
const cli::Command Sample{"sample",
                          "[FILE]",
                          0,
                          1,
                          "Does nothing.",
                          "",
                          {{"--output", 'o', "FILE", "where to"},
                           {"--since", 0, "DATE", "from when"},
                           {"--sort", 0, "", "in order"},
                           {"--quiet", 'q', "", "say less"}}};

// The result of a parse flattened to strings, so that a table row can state it in one literal. For
// "--out x.html" the options read "--output(--output)=x.html": a shortened name is reported in
// full, whereas "-o" stays "-o" in the parentheses.
struct Parsed {
    // With run set, the program would carry on; otherwise status is the exit status, 2 for an
    // error and 0 for an answered --help or --version.
    cli::Outcome outcome;
    std::string options;   // "NAME(TYPED)=VALUE ..."
    std::string operands;  // "A|B"
    std::string out, err;
};

Parsed parse_sample(const std::vector<std::string>& words) {
    std::vector<const char*> argv{"sample"};
    // These pointers refer to the caller's strings, so words must outlive the parse; it does, as
    // it is a reference used before the function returns.
    for (const std::string& w : words) argv.push_back(w.c_str());
    char* out_text = nullptr;
    char* err_text = nullptr;
    size_t out_size = 0, err_size = 0;
    std::FILE* out = open_memstream(&out_text, &out_size);
    std::FILE* err = open_memstream(&err_text, &err_size);
    cli::Arguments arguments;
    Parsed p;
    p.outcome = cli::parse(Sample, static_cast<int>(argv.size()), argv.data(), arguments, out, err);
    // The memory streams set their text pointers and sizes on a flush or close, so both must be
    // closed before the texts are read. The buffers then belong to the caller: they are copied
    // into p first and freed afterwards.
    std::fclose(out);
    std::fclose(err);
    p.out = out_text;
    p.err = err_text;
    std::free(out_text);
    std::free(err_text);
    // Options keep the order in which they were given, and a switch leaves nothing after its
    // equals sign: "-qox.html" becomes "--quiet(-q)= --output(-o)=x.html".
    for (const cli::Given& g : arguments.options)
        p.options += (p.options.empty() ? "" : " ") + g.name + "(" + g.typed + ")=" + g.value;
    for (const std::string& o : arguments.operands) p.operands += (p.operands.empty() ? "" : "|") + o;
    return p;
}

}  // namespace

TEST(CommandLineParse, ValuesAttachedOrApartShortenedNamesAndOperandsAnywhere) {
    // An option that needs a value takes the next word whatever it looks like, so "-o --" and "-o
    // -q" are values here. Elsewhere "--" ends the options and is not itself an operand, while a
    // lone "-" is one. "--output=" counts as a value given, though empty.
    const struct Case {
        std::vector<std::string> words;
        const char* options;
        const char* operands;
    } cases[] = {
        {{"-ox.html"}, "--output(-o)=x.html", ""},
        {{"-o", "x.html"}, "--output(-o)=x.html", ""},
        {{"--output=x.html"}, "--output(--output)=x.html", ""},
        {{"--out", "x.html"}, "--output(--output)=x.html", ""},
        {{"--output="}, "--output(--output)=", ""},
        {{"-qox.html"}, "--quiet(-q)= --output(-o)=x.html", ""},
        {{"--si=2025-01-01", "--so"}, "--since(--since)=2025-01-01 --sort(--sort)=", ""},
        {{"dir", "-q"}, "--quiet(-q)=", "dir"},
        {{"--", "-q"}, "", "-q"},
        {{"-q", "--"}, "--quiet(-q)=", ""},
        {{"-o", "--"}, "--output(-o)=--", ""},
        {{"-o", "-q"}, "--output(-o)=-q", ""},
        {{"-"}, "", "-"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.words));
        Parsed p = parse_sample(k.words);
        EXPECT_TRUE(p.outcome.run) << p.err;
        EXPECT_EQ(p.options, k.options);
        EXPECT_EQ(p.operands, k.operands);
        EXPECT_EQ(p.out + p.err, "");
    }
    // Whatever the environment asks of getopt, options after an operand
    // are still options.
    ::setenv("POSIXLY_CORRECT", "1", 1);
    // With this variable set, getopt by itself would stop at "dir" and leave "-q" among the
    // operands. The variable is removed before the checks so that later tests in this process do
    // not inherit it.
    Parsed p = parse_sample({"dir", "-q"});
    ::unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(p.options, "--quiet(-q)=");
    EXPECT_EQ(p.operands, "dir");
}

TEST(CommandLineParse, TheWholeLineIsCheckedBeforeHelpOrVersionAnswers) {
    // "--s" fits two names, but "--si" or "--so" would settle it; "--sorted" is longer than the
    // name and so no shortening. Errors give the full name even for "--out". Two operands are one
    // too many, yet "a b --he" still answers: the operand count does not stand in the way of help.
    // Of "--vers -h" the first one answers.
    const struct Case {
        std::vector<std::string> words;
        const char* err;  // the first line, before " (see sample --help)"; empty: no error
        const char* out;  // how the answer begins
    } cases[] = {
        {{"--s"}, "option \"--s\" is ambiguous (--since, --sort)", ""},
        {{"-x"}, "unknown option \"-x\"", ""},
        {{"-qx"}, "unknown option \"-x\" in \"-qx\"", ""},
        {{"--sorted"}, "unknown option \"--sorted\"", ""},
        {{"-o"}, "option -o needs FILE", ""},
        {{"--out"}, "option --output needs FILE", ""},
        {{"--so=yes"}, "option --sort takes no value", ""},
        {{"--he=1"}, "option --help takes no value", ""},
        {{"a", "b"}, "unexpected argument \"b\"", ""},
        {{"-h", "-x"}, "unknown option \"-x\"", ""},
        {{"a", "b", "--he"}, "", "usage: sample [-o FILE] [--since DATE] [--sort] [-q] [FILE]\n"},
        {{"--vers", "-h"}, "", "sample "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.words));
        Parsed p = parse_sample(k.words);
        EXPECT_FALSE(p.outcome.run);
        // An empty err selects the branch for answers, so out is looked at just there.
        if (*k.err) {
            EXPECT_EQ(p.outcome.status, 2);
            EXPECT_EQ(p.err, std::string("sample: ") + k.err +
                                 " (see sample --help)\nusage: sample [-o FILE] [--since DATE] [--sort] [-q] [FILE]\n");
            EXPECT_EQ(p.out, "");
        } else {
            EXPECT_EQ(p.outcome.status, 0);
            EXPECT_EQ(p.out.rfind(k.out, 0), 0u) << p.out;
            EXPECT_EQ(p.err, "");
        }
    }
    // Short and long forms side by side, the long ones in one column.
    Parsed help = parse_sample({"-h"});
    // An option without a short form is indented by six blanks, the width of "  -o, ". The
    // descriptions line up too: "--since DATE" is one character shorter than "--output FILE" and
    // gets one more blank.
    EXPECT_NE(help.out.find("\n  -o, --output FILE  where to\n      --since DATE   from when\n"), std::string::npos)
        << help.out;
}
