#pragma once
// A shell command line run from a test in the current directory: what it
// wrote to standard output and to standard error, and its exit status.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

struct ShellRun {
    int status = -1;  // -1 when it did not exit of itself
    std::string out, err;
};

inline ShellRun run_shell(const std::string& command) {
    // Standard error goes to a file for the while, so that the two streams
    // are read without one blocking the other.
    const std::string err_file = "shell-stderr.txt";
    ShellRun r;
    std::FILE* p = popen((command + " 2>" + err_file).c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream e(err_file);
    std::stringstream s;
    s << e.rdbuf();
    r.err = s.str();
    std::remove(err_file.c_str());
    return r;
}
