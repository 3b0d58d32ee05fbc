// bitscan on the simulated console and bus: the reads it makes, the lines
// it appends to "showbits" and shows, and a file it cannot write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/posix/posix.h"
#include "platform/sim/bus.h"
#include "portscan/portscan.h"
#include "support/workdir.h"

namespace {

// Keeps a copy of the last page presented, so a test sees the screen as the scan left it and not
// the steps before.
class ShownConsole : public Console {
public:
    void present(const PageImage& page) override { shown = page; }
    void invalidate() override {}
    PageImage shown{};
};

// Answers every address with a byte of its own choosing and records the
// order of the reads and any write.
class Probe : public sim::BusDevice {
public:
    // Claims every address, so the bus has no unanswered read while a Probe is attached and the
    // record of reads is complete.
    bool claims(uint16_t) const override { return true; }
    uint8_t in(uint16_t port) override {
        reads.push_back(port);
        auto it = bytes.find(port);
        // The same 255 that the bus gives where nothing answers, so a test lists only the
        // addresses that should differ.
        return it == bytes.end() ? 255 : it->second;
    }
    void out(uint16_t port, uint8_t) override { writes.push_back(port); }
    std::map<uint16_t, uint8_t> bytes;
    std::vector<uint16_t> reads, writes;
};

// Splits the file at each CR LF. Whatever follows the last one is not returned but fails the check
// below: "a\r\nb" gives one line, with at = 3 against a size of 4. An empty file gives no lines
// and passes.
std::vector<std::string> showbits_lines() {
    std::string all = whole_file(Showbits_file);
    std::vector<std::string> lines;
    size_t at = 0, end;
    while ((end = all.find("\r\n", at)) != std::string::npos) {
        lines.push_back(all.substr(at, end - at));
        at = end + 2;
    }
    EXPECT_EQ(at, all.size()) << "a line without its CR LF";
    return lines;
}

class Bitscan : public ::testing::Test {
protected:
    // Takes the files as an argument so that a test can put failing ones in place of the real
    // directory. The bus and console are the fixture's, and keep their state between scans of one
    // test.
    bool scan(Files& to, std::string& error) {
        PortScan s({&bus, &to, &console});
        return run_port_scan(s, error);
    }
    bool scan() {
        std::string error;
        bool ok = scan(*files, error);
        EXPECT_EQ(error, "");
        return ok;
    }

    // Declared first, so it is set up before the other members and outlives them.
    WorkDir dir;
    std::unique_ptr<Files> files = posix::make_files();
    sim::Bus bus;
    ShownConsole console;
};

TEST_F(Bitscan, ReadsEachPairOnceEvenAddressFirstAndWritesNothing) {
    Probe probe;
    bus.attach(&probe);
    ASSERT_TRUE(scan());
    // 0x20C to 0x3FF is 0x1F4 addresses, which is 500, or 250 pairs.
    ASSERT_EQ(probe.reads.size(), 500u);
    for (size_t i = 0; i < probe.reads.size(); ++i) ASSERT_EQ(probe.reads[i], 0x20C + i) << i;
    EXPECT_TRUE(probe.writes.empty());
}

TEST_F(Bitscan, OneLinePerPairFrom20CTo3FE) {
    Probe probe;
    // The even address gives the control column and the odd one the sensor. Values are shown in
    // binary without leading zeros: 128 is 10000000, 0x7F is seven ones and 0 is a single 0.
    probe.bytes = {{0x20C, 0}, {0x20D, 128}, {0x300, 1}, {0x301, 0}, {0x3FF, 0x7F}};
    bus.attach(&probe);
    ASSERT_TRUE(scan());
    std::vector<std::string> lines = showbits_lines();
    ASSERT_EQ(lines.size(), 250u);
    EXPECT_EQ(lines.front(), "20C  control=0  sensor=10000000");
    // A pair's line is its distance from 20C halved: 0x300 - 0x20C is 244, so index 122.
    EXPECT_EQ(lines[(0x300 - 0x20C) / 2], "300  control=1  sensor=0");
    EXPECT_EQ(lines[1], "20E  control=11111111  sensor=11111111");
    EXPECT_EQ(lines.back(), "3FE  control=11111111  sensor=1111111");
}

TEST_F(Bitscan, FindsTheSimulatedBoardAt380) {
    sim::Board board([](const std::string&) {});
    // The latch value reads back at 0x380, where 5 shows as 101.
    board.set_latch(5);
    bus.attach(&board);
    ASSERT_TRUE(scan());
    std::vector<std::string> lines = showbits_lines();
    ASSERT_EQ(lines.size(), 250u);
    EXPECT_EQ(lines[(0x380 - 0x20C) / 2], "380  control=101  sensor=11111111");
    // Where nothing answers the bus reads 255.
    EXPECT_EQ(lines[(0x382 - 0x20C) / 2], "382  control=11111111  sensor=11111111");
}

TEST_F(Bitscan, ScreenShowsThreeColumnsAndScrolls) {
    Probe probe;
    probe.bytes = {{0x3FC, 0}, {0x3FD, 6}};
    bus.attach(&probe);
    ASSERT_TRUE(scan());
    // The last 24 pairs, the cursor on the empty bottom row.
    EXPECT_EQ(row_text(console.shown, 1).substr(0, 40), "3D0           11111111      11111111    ");
    // Row 24 holds 3FE and each row above it is one pair lower, so row 1 is 0x3FE - 23 * 2 =
    // 0x3D0. Short values are padded on the right: 0 and 110 start in the same columns as the full
    // eight digits.
    EXPECT_EQ(row_text(console.shown, 23).substr(0, 34), "3FC           0             110   ");
    EXPECT_EQ(row_text(console.shown, 24).substr(0, 3), "3FE");
    EXPECT_EQ(row_text(console.shown, 25), std::string(80, ' '));
}

TEST_F(Bitscan, EveryRunAppends) {
    // Ends in CR LF, as showbits_lines needs, so the first scan starts on a line of its own.
    std::ofstream(Showbits_file, std::ios::binary) << "earlier notes\r\n";
    ASSERT_TRUE(scan());
    ASSERT_TRUE(scan());
    std::vector<std::string> lines = showbits_lines();
    // One note and two runs of 250 lines: the second run begins at index 1 + 250 = 251 and ends at
    // 500.
    ASSERT_EQ(lines.size(), 501u);
    EXPECT_EQ(lines[0], "earlier notes");
    EXPECT_EQ(lines[1].substr(0, 5), "20C  ");
    EXPECT_EQ(lines[251].substr(0, 5), "20C  ");
    EXPECT_EQ(lines[500].substr(0, 5), "3FE  ");
}

// Files that take a given number of appends and refuse the rest.
class FailingAfter : public Files {
public:
    // Holds the directory by reference, so that has to outlive this object.
    FailingAfter(Files& directory, int appends) : directory_(directory), left_(appends) {}
    bool append(const std::string& name, const std::string& bytes, bool durable) override {
        // The count drops on every call, and a refused append does not reach the directory. With
        // 11 to start, calls 1 to 11 pass; the twelfth finds 0 and it and later ones fail.
        return left_-- > 0 && directory_.append(name, bytes, durable);
    }
    bool replace(const std::string& name, const std::string& bytes) override { return directory_.replace(name, bytes); }
    bool remove(const std::string& name) override { return directory_.remove(name); }
    int remove_matching(const std::string& p, const std::string& s) override {
        return directory_.remove_matching(p, s);
    }
    bool read(const std::string& name, std::string& bytes) override { return directory_.read(name, bytes); }

private:
    Files& directory_;
    int left_;
};

TEST_F(Bitscan, AFileItCannotWriteEndsItNamingTheFileAndTheCause) {
    {
        // A directory in the file's place.
        std::filesystem::create_directory(Showbits_file);
        Probe probe;
        bus.attach(&probe);
        std::string error;
        EXPECT_FALSE(scan(*files, error));
        EXPECT_EQ(error, "cannot write showbits: Is a directory");
        EXPECT_TRUE(probe.reads.empty()) << "scanned without a file to write";
        // The bus belongs to the fixture and outlives this probe. Left attached, it would be asked
        // for reads by the next scan after its destruction.
        bus.detach(&probe);
        // The scan below needs this name free for an ordinary file.
        std::filesystem::remove(Showbits_file);
    }
    {
        // A disk that stops taking the lines part way: the lines written
        // stay whole, and the scan goes no further.
        FailingAfter failing(*files, 11);
        std::string error;
        EXPECT_FALSE(scan(failing, error));
        // Only the start is compared: FailingAfter refuses by itself, with no system error behind
        // it, so the cause is left open.
        EXPECT_EQ(error.rfind("cannot write showbits: ", 0), 0u) << error;
        std::vector<std::string> lines = showbits_lines();
        // Eleven appends succeed but leave ten lines, so one of them adds no line. The tenth pair
        // is 0x20C + 9 * 2 = 0x21E.
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines.back().substr(0, 3), "21E");
    }
}

}  // namespace
