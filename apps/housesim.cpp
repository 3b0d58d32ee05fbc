// housesim SCENARIO: rehearse the controller in a simulated house, in
// virtual time, and write what the house saw to standard output.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "cli/command_line.h"
#include "house/scenario.h"

namespace {

const cli::Command Command{"housesim",
                           "SCENARIO",
                           1,
                           1,
                           "Runs the housectl controller against a simulated house in virtual time and\n"
                           "writes everything the house sees to standard output.",
                           "The SCENARIO - is read from standard input. The current directory is the\n"
                           "controller's working directory: house.log and the other files land there.\n"
                           "Bad lines of SCENARIO are reported as SCENARIO:LINE: problem (stdin:LINE for\n"
                           "-), and nothing runs. Exit status: 0 done, 1 failed while running, 2 bad\n"
                           "command line or scenario.",
                           {}};

}  // namespace

int main(int argc, char** argv) {
    cli::Arguments arguments;
    cli::Outcome outcome = cli::parse(Command, argc, argv, arguments);
    if (!outcome.run) return outcome.status;
    const std::string usage = cli::usage(Command);
    // "-" is standard input, named so in the messages about its lines.
    const bool from_input = arguments.operands[0] == "-";
    const char* name = from_input ? "stdin" : arguments.operands[0].c_str();
    std::ifstream file;
    if (!from_input) {
        file.open(name);
        if (!file) {
            std::fprintf(stderr, "housesim: cannot read %s: %s\n%s\n", name, std::strerror(errno), usage.c_str());
            return 2;
        }
    }
    std::istream& in = from_input ? std::cin : file;
    // A file is checked whole, then read again as it runs; what cannot be
    // read twice (a pipe, standard input) is kept whole in memory.
    const bool again = !from_input && file.tellg() != std::streampos(-1);
    sim::Scenario scenario;
    auto problems = again ? sim::check_scenario(in, scenario) : sim::parse_scenario(in, scenario);
    if (in.bad()) {
        std::fprintf(stderr, "housesim: cannot read %s\n%s\n", name, usage.c_str());
        return 2;
    }
    if (!problems.empty()) {
        for (const sim::ScenarioProblem& p : problems)
            std::fprintf(stderr, "%s:%d: %s\n", name, p.line, p.text.c_str());
        return 2;
    }

    // As in housectl: a file at its size limit fails the write, and the
    // controller takes the partial record back.
    std::signal(SIGXFSZ, SIG_IGN);
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    int status = 0;
    try {
        if (again) {
            in.clear();
            if (!in.seekg(0)) throw std::runtime_error(std::string("cannot read ") + name + " again");
            sim::run_scenario(in, scenario, stdout);
        } else {
            sim::run_scenario(scenario, stdout);
        }
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "housesim: %s\n", e.what());
        status = 1;
    }
    if (std::fflush(stdout) != 0) status = 1;
    return status;
}
