// housesim SCENARIO: rehearse the controller in a simulated house, in
// virtual time, and write what the house saw to standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>

#include "house/scenario.h"

namespace {
const char* const Usage = "usage: housesim SCENARIO";
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "%s\n", Usage);
        return 2;
    }
    const char* name = argv[1];
    std::ifstream in(name);
    if (!in) {
        std::fprintf(stderr, "housesim: cannot read %s: %s\n%s\n", name, std::strerror(errno), Usage);
        return 2;
    }
    sim::Scenario scenario;
    auto problems = sim::parse_scenario(in, scenario);
    if (in.bad()) {
        std::fprintf(stderr, "housesim: cannot read %s\n%s\n", name, Usage);
        return 2;
    }
    if (!problems.empty()) {
        for (const sim::ScenarioProblem& p : problems) std::fprintf(stderr, "%s:%d: %s\n", name, p.line, p.text.c_str());
        return 2;
    }

    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    int status = 0;
    try {
        sim::run_scenario(scenario, stdout);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "housesim: %s\n", e.what());
        status = 1;
    }
    if (std::fflush(stdout) != 0) status = 1;
    return status;
}
