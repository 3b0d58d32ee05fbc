// pager_probe FILE: a stand-in for the pager that the log view starts. It
// writes down what it was given to the file named by PROBE_REPORT, one
// "key value" line each: its pid, the file, LESSSECURE, its user and
// groups, its capability sets, the descriptors it inherited beyond 0, 1
// and 2, and whether it can read an I/O port. Then it ends; with
// PROBE_WAIT=yes it stays until it is ended, as a pager waits for keys, and
// with PROBE_WAIT=stubborn it also ignores SIGTERM and SIGHUP.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string status_line(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) {
            size_t v = line.find_first_not_of(" \t", key.size() + 1);
            return v == std::string::npos ? "" : line.substr(v);
        }
    return "?";
}

int inherited_descriptors() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    while (dirent* e = readdir(d)) {
        int fd = std::atoi(e->d_name);
        if (e->d_name[0] != '.' && fd > 2 && fd != dirfd(d)) ++n;
    }
    closedir(d);
    return n;
}

// "open" when reading a port works, "none" when it faults.
const char* port_access(int port) {
#if defined(__x86_64__) || defined(__i386__)
    pid_t pid = fork();
    if (pid == 0) {
        volatile unsigned char v = inb(static_cast<unsigned short>(port));
        (void)v;
        _exit(0);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    return WIFEXITED(ws) && WEXITSTATUS(ws) == 0 ? "open" : "none";
#else
    (void)port;
    return "none";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const char* report = std::getenv("PROBE_REPORT");
    if (!report) return 2;
    const char* wait = std::getenv("PROBE_WAIT");
    if (wait && std::strcmp(wait, "stubborn") == 0) {
        signal(SIGTERM, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
    }
    const char* secure = std::getenv("LESSSECURE");
    int descriptors = inherited_descriptors();

    std::string tmp = std::string(report) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return 2;
    std::fprintf(f, "pid %d\n", static_cast<int>(getpid()));
    std::fprintf(f, "file %s\n", argc > 1 ? argv[1] : "");
    std::fprintf(f, "LESSSECURE %s\n", secure ? secure : "(unset)");
    std::fprintf(f, "uid %s\n", status_line("Uid").c_str());
    std::fprintf(f, "gid %s\n", status_line("Gid").c_str());
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
        std::fprintf(f, "%s %s\n", set, status_line(set).c_str());
    std::fprintf(f, "NoNewPrivs %s\n", status_line("NoNewPrivs").c_str());
    std::fprintf(f, "descriptors %d\n", descriptors);
    std::fprintf(f, "port %s\n", port_access(0x80));
    std::fclose(f);
    std::rename(tmp.c_str(), report);

    if (wait)
        for (;;) pause();
    return 0;
}
