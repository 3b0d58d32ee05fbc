#pragma once
// A scenario script run by the simulated house inside the test, in the
// current directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "house/scenario.h"

// The transcript of `script`; a script with problems fails the test and is
// not run ("").
inline std::string scenario_transcript(const std::string& script) {
    std::istringstream in(script);
    sim::Scenario s;
    std::vector<sim::ScenarioProblem> problems = sim::parse_scenario(in, s);
    EXPECT_TRUE(problems.empty()) << problems[0].line << ": " << problems[0].text;
    if (!problems.empty()) return "";
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buf, &size);
    sim::run_scenario(s, out);
    std::fclose(out);
    std::string transcript(buf, size);
    std::free(buf);
    return transcript;
}
