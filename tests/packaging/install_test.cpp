// An install into a staging prefix, used from there: the programs, the
// lister the installed housectl finds for itself, the manual pages, the
// service and the example scenarios; and the Debian packages unpacked, the
// controller's alone and with the bridge's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/housectl.h"
#include "support/shell.h"
#include "support/spawn.h"
#include "support/staging.h"
#include "support/workdir.h"

namespace fs = std::filesystem;

namespace {

// Replaces the whole mode with 0750, so a script that another user has to run must be handed to
// that user as well. The stream is a temporary and closes at the end of its statement, so the body
// is on disk before the file becomes executable.
void write_script(const fs::path& file, const std::string& body) {
    std::ofstream(file) << "#!/bin/sh\n" << body;
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Every test gets an install of its own, made from the finished build tree. A failed install is a
// fatal failure in SetUp, which keeps the test body from running.
class StagedInstall : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = fs::path(dir.path()) / "stage";
        // --prefix overrides the prefix the build was configured with.
        spawn::Ran r = spawn::run({CMAKE_COMMAND_PATH, "--install", HOUSE_BUILD_DIR, "--prefix", prefix.string()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    WorkDir dir;
    fs::path prefix;
};

TEST_F(StagedInstall, PutsEveryPartInItsPlace) {
    for (const char* file :
         {"bin/housectl", "bin/housesim", "bin/PAGEVIEW", "bin/bitscan", "bin/housereport", "libexec/housectl/list"}) {
        auto perms = fs::status(prefix / file).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << file;
    }
    // The test build's file that lets its programs take the settings for
    // tests stays in the build.
    EXPECT_FALSE(fs::exists(prefix / "bin/test-settings"));
    for (const char* file :
         {"share/man/man8/housectl.8.gz", "share/man/man1/housesim.1.gz", "share/man/man1/PAGEVIEW.1.gz",
          "share/man/man8/bitscan.8.gz", "share/man/man1/housereport.1.gz", "share/doc/housectl/README.md",
          "share/doc/housectl/housesim.md", "share/doc/housectl/copyright", "share/doc/housectl/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    // The service starts the housectl of this prefix.
    std::string unit = whole_file((prefix / "lib/systemd/system/housectl.service").string());
    EXPECT_NE(unit.find("\nExecStart=" + (prefix / "bin/housectl").string() + "\n"), std::string::npos) << unit;
}

TEST_F(StagedInstall, ExampleScenariosRunAsShipped) {
    fs::path examples = prefix / "share/doc/housectl/examples";
    int n = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(examples)) {
        fs::create_directory("run");
        spawn::Ran r = spawn::run({(prefix / "bin/housesim").string(), e.path().string()}, {}, "run");
        EXPECT_EQ(r.status, 0) << e.path() << r.err;
        EXPECT_NE(r.out.find(" SCREEN\n"), std::string::npos) << e.path();
        fs::remove_all("run");
        ++n;
    }
    EXPECT_EQ(n, 3);
}

// The log view (cursor up) runs the installed lister, never one that the
// caller's PATH offers first.
TEST_F(StagedInstall, HousectlFindsItsOwnLister) {
    fs::path decoys = fs::path(dir.path()) / "decoys";
    fs::create_directory(decoys);
    // Each script records its arguments in a file of its own, by absolute path, so the file that
    // appears tells which one ran.
    fs::path shown = fs::path(dir.path()) / "shown.txt", decoy_ran = fs::path(dir.path()) / "decoy.txt";
    write_script(decoys / "list", "echo \"$@\" > " + decoy_ran.string() + "\n");
    fs::path pager = fs::path(dir.path()) / "pager";
    write_script(pager, "echo \"$@\" > " + shown.string() + "\n");
    fs::create_directory("house");
    // Started as root, housectl runs the lister and the pager as the user it
    // becomes, in a directory of that user.
    for (const fs::path& p : {fs::path(dir.path()), pager, fs::path("house")}) give_to_controller_user(p.string());
    // Only now, since the relative "house" above is resolved against the directory left here.
    fs::current_path("house");

    spawn::OnTerminal p({(prefix / "bin/housectl").string()},
                        {"HOUSECTL_HARDWARE=sim", std::string("HOUSECTL_USER=") + Controller_user_name,
                         "PATH=" + decoys.string() + ":/usr/bin:/bin", "PAGER=" + pager.string()});
    ASSERT_TRUE(p.wait_for("HOME CONTROL AND ALARM SYSTEM", 20)) << p.standard_error();
    p.type("\x1b[A");
    // Either file ends the wait, so a decoy that ran shows up at once. Running out of time is left
    // to the checks below. The shell creates the file before echo fills it, so its contents are
    // read only after housectl has ended.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!fs::exists(shown) && !fs::exists(decoy_ran) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    p.type("\x1b[21~");
    EXPECT_EQ(p.finish(10), 0);
    EXPECT_FALSE(fs::exists(decoy_ran));
    // echo ends its line with a newline, so the pager was given this one argument and nothing
    // else.
    EXPECT_EQ(whole_file(shown.string()), "house.log\n");
}

// With HOUSECTL_MQTT set, the installed housectl loads the bridge module
// installed with it.
TEST_F(StagedInstall, HousectlLoadsItsOwnBridgeModule) {
    fs::create_directory("house");
    for (const fs::path& p : {fs::path(dir.path()), fs::path("house")}) give_to_controller_user(p.string());
    fs::current_path("house");
    // The test needs no broker at this address; it looks only at what gets loaded.
    spawn::OnTerminal p({(prefix / "bin/housectl").string()},
                        {"HOUSECTL_HARDWARE=sim", std::string("HOUSECTL_USER=") + Controller_user_name,
                         "HOUSECTL_MQTT=mqtt://127.0.0.1:1"});
    ASSERT_TRUE(p.wait_for("HOME CONTROL AND ALARM SYSTEM", 20)) << p.standard_error();
    // The kernel lists each mapped file here by absolute path, but only while the process lives,
    // so this comes before the key that ends it.
    std::string maps = whole_file("/proc/" + std::to_string(p.pid()) + "/maps");
    size_t module = maps.find("/housectl/housectl-mqtt.so");
    ASSERT_NE(module, std::string::npos) << maps;
    // Start of the line holding the module. On the first line rfind gives npos, and adding 1 wraps
    // to 0, which is right too.
    size_t line = maps.rfind('\n', module) + 1;
    // The text before the match ends in the library directory, such as " /w/stage/lib" for the
    // prefix /w/stage. The leading space ties the prefix to the start of the path, and whatever
    // lies between it and housectl/ is accepted.
    EXPECT_NE(maps.substr(line, module - line).find(" " + prefix.string() + "/"), std::string::npos) << maps;
    p.type("\x1b[21~");
    EXPECT_EQ(p.finish(10), 0);
}

// The packages as cpack makes them, unpacked as dpkg would install them
// under /usr: housectl runs from the controller's package alone, says which
// package is missing when HOUSECTL_MQTT is set, and loads the bridge from
// the bridge's package once that is there too.
TEST(PackagedInstall, HousectlRunsWithoutTheBridgesPackageAndLoadsItsModuleFromIt) {
    WorkDir dir;
    if (run_shell("command -v dpkg-deb").status != 0) GTEST_SKIP() << "dpkg-deb not found (apt-get install dpkg)";
    ShellRun made = run_shell(std::string(CPACK_COMMAND_PATH) + " -G DEB --config " HOUSE_BUILD_DIR
                                                                "/CPackConfig.cmake -B packages");
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    fs::path root = fs::path(dir.path()) / "root";
    ASSERT_EQ(run_shell("dpkg-deb -x packages/housectl_*.deb root").status, 0);
    fs::create_directory("house");
    for (const fs::path& p : {fs::path(dir.path()), fs::path("house")}) give_to_controller_user(p.string());
    fs::current_path("house");
    const std::string housectl = (root / "usr/bin/housectl").string();
    std::vector<std::string> bridged = Simulated;
    bridged.push_back("HOUSECTL_MQTT=mqtt://127.0.0.1:1");
    {
        spawn::OnTerminal p({housectl}, Simulated);
        ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
        p.type(F10);
        EXPECT_EQ(p.finish(10), 0);
    }
    {
        spawn::OnTerminal p({housectl}, bridged);
        EXPECT_EQ(p.finish(10), 2);
        std::string err = p.standard_error();
        EXPECT_NE(err.find("housectl-mqtt.so is not installed"), std::string::npos) << err;
        EXPECT_NE(err.find("install housectl-mqtt"), std::string::npos) << err;
    }

    ASSERT_EQ(run_shell("dpkg-deb -x ../packages/housectl-mqtt_*.deb ../root").status, 0);
    spawn::OnTerminal p({housectl}, bridged);
    ASSERT_TRUE(p.wait_for(Title, 20)) << p.standard_error();
    std::string maps = whole_file("/proc/" + std::to_string(p.pid()) + "/maps");
    EXPECT_NE(maps.find(" " + (root / "usr/lib").string() + "/"), std::string::npos) << maps;
    EXPECT_NE(maps.find("/housectl/housectl-mqtt.so\n"), std::string::npos) << maps;
    p.type(F10);
    EXPECT_EQ(p.finish(10), 0);
}

}  // namespace
