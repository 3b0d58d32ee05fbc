// Started as root, housectl gives up root and every capability before its
// first cycle, and the lister it runs has none of it either.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "logging/logging.h"
#include "support/housectl.h"
#include "support/spawn.h"
#include "support/workdir.h"

namespace {

const char No_capabilities[] = "0000000000000000";
// The POST diagnostic port, which reading never disturbs: one the test can
// hand to housectl as root, where the kernel lets it.
constexpr int Harmless_port = 0x80;

// "Key: value" lines of /proc/PID/status, or "key value" lines of a
// probe's report.
std::map<std::string, std::string> fields(const std::string& text, char separator) {
    std::map<std::string, std::string> f;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find(separator);
        if (at == std::string::npos) continue;
        size_t v = line.find_first_not_of(" \t", at + 1);
        size_t end = line.find_last_not_of(" \t");
        f[line.substr(0, at)] = v == std::string::npos ? "" : line.substr(v, end + 1 - v);
    }
    return f;
}

// The four ids of a Uid: or Gid: line, all `id`.
std::string all_four(unsigned id) {
    std::string s = std::to_string(id);
    return s + "\t" + s + "\t" + s + "\t" + s;
}

// The supplementary groups the user has, as /proc shows them.
std::string groups_of(const passwd* pw) {
    int n = 64;
    std::vector<gid_t> g(static_cast<size_t>(n));
    getgrouplist(pw->pw_name, pw->pw_gid, g.data(), &n);
    g.resize(static_cast<size_t>(std::max(n, 0)));
    std::sort(g.begin(), g.end());
    g.erase(std::unique(g.begin(), g.end()), g.end());
    std::string s;
    for (gid_t id : g) s += (s.empty() ? "" : " ") + std::to_string(id);
    return s;
}

class Privilege : public ::testing::Test {
protected:
    void SetUp() override {
        user = controller_user();
        ASSERT_NE(user, nullptr) << "no user " << Controller_user_name << " on this machine";
        give_to_controller_user(dir.path());
    }
    // The lister's pager is the probe, which writes probe.txt.
    std::vector<std::string> with_probe() const {
        std::vector<std::string> env = Simulated;
        env.push_back("PAGER=" + staged[PAGER_PROBE_PATH]);
        env.push_back("PROBE_REPORT=" + dir.path() + "/probe.txt");
        return env;
    }
    // Cursor up, and what the pager it started found.
    static std::map<std::string, std::string> view_log(spawn::OnTerminal& p) {
        p.type("\x1b[A");
        EXPECT_TRUE(wait_for_file("probe.txt", "port ", 10));
        return fields(whole_file("probe.txt"), ' ');
    }

    WorkDir dir;
    // Started as root, housectl runs the lister and its pager as the user
    // it has become.
    Staged staged{HOUSECTL_PATH, Lister, PAGER_PROBE_PATH};
    const std::string& housectl = staged[HOUSECTL_PATH];
    const passwd* user = nullptr;
};

TEST_F(Privilege, StartedAsRootItRunsAsAnUnprivilegedUserWithNoCapabilities) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a root start (runs in CI, which runs as root)";
    spawn::OnTerminal p({housectl}, Simulated);
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();

    auto status = fields(whole_file("/proc/" + std::to_string(p.pid()) + "/status"), ':');
    EXPECT_EQ(status["Uid"], all_four(user->pw_uid));
    EXPECT_EQ(status["Gid"], all_four(user->pw_gid));
    EXPECT_EQ(status["Groups"], groups_of(user));
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) EXPECT_EQ(status[set], No_capabilities) << set;
    EXPECT_EQ(status["NoNewPrivs"], "1");
    // It still writes its files, in a directory that user owns.
    EXPECT_TRUE(wait_for_file("house.log", "System reset.", 5));
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
}

// Started as root it runs as the user HOUSECTL_USER names, else as the
// user housectl, never as a user other programs share (nobody): with
// neither it refuses, naming the remedy.
TEST_F(Privilege, RefusesToRunWhenItCannotGiveUpRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a root start (runs in CI, which runs as root)";
    struct Case {
        const char* user;
        const char* reason;
    };
    // No user named: the user housectl, when this machine has one, cannot
    // write a directory that is root's. Any other refusal comes before
    // anything is made.
    const char* cannot_write = "cannot write the working directory";
    const char* unnamed = getpwnam("housectl") ? cannot_write : "adduser --system";
    for (const Case& k :
         {Case{"no-such-user-here", "no user of this machine"}, Case{"root", "which is root"}, Case{"", unnamed}}) {
        std::vector<std::string> env = Simulated;
        if (*k.user) env.push_back(std::string("HOUSECTL_USER=") + k.user);
        else {
            env.push_back("HOUSECTL_USER");
            ASSERT_EQ(::chown(dir.path().c_str(), 0, 0), 0);
        }
        spawn::OnTerminal p({housectl}, env);
        EXPECT_EQ(p.finish(10), 2) << k.user;
        std::string err = p.standard_error();
        EXPECT_NE(err.find(k.reason), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(p.output(), "") << "the screen was never taken over";
        EXPECT_TRUE(p.terminal_restored());
        if (k.reason != cannot_write) {
            EXPECT_FALSE(std::filesystem::exists("housectl.lock"));
        }
    }
}

TEST_F(Privilege, TheLogViewsPagerHasNoPrivilegeAndNoShellEscapes) {
    spawn::OnTerminal p({housectl}, with_probe());
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    auto probe = view_log(p);
    EXPECT_EQ(probe["file"], "house.log");
    EXPECT_EQ(probe["LESSSECURE"], "1");
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) EXPECT_EQ(probe[set], No_capabilities) << set;
    EXPECT_EQ(probe["NoNewPrivs"], "1");
    EXPECT_EQ(probe["descriptors"], "0") << "only the terminal is handed on";
    EXPECT_EQ(probe["port"], "none");
    if (geteuid() == 0) {
        EXPECT_EQ(probe["uid"], all_four(user->pw_uid));
    }
    // The pager ended: the status screen is back.
    size_t before = p.output().size();
    EXPECT_TRUE(p.wait_for(Title, 10, before));
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
}

TEST_F(Privilege, TheLogViewsPagerInheritsNoPortAccess) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand port access to housectl";
#if defined(__x86_64__) || defined(__i386__)
    // Whether this kernel grants port access at all (many virtual machines
    // and containers have no ioperm).
    pid_t pid = fork();
    if (pid == 0) _exit(ioperm(Harmless_port, 1, 1) == 0 ? 0 : 1);
    int ws = 0;
    waitpid(pid, &ws, 0);
    if (!WIFEXITED(ws) || WEXITSTATUS(ws) != 0) GTEST_SKIP() << "this kernel grants no I/O port access (ioperm)";
#else
    GTEST_SKIP() << "no I/O port instructions on this processor";
#endif
    // housectl holds port access, as it does on the house PC after opening
    // its ports; the pager it starts must not.
    spawn::Start how;
    how.io_port = Harmless_port;
    spawn::OnTerminal p({housectl}, with_probe(), how);
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    EXPECT_EQ(view_log(p)["port"], "none");
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
}

}  // namespace
