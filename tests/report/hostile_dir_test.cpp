// housereport on a directory that someone else arranged: links, FIFOs,
// devices, huge and garbage files where the logs belong, and links or other
// files where the page goes. Whatever is there, it follows no link, waits on
// nothing, reads no more than the page can use, and writes only its page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "report_support.h"
#include "support/workdir.h"

namespace {

using namespace report_test;
namespace fs = std::filesystem;

// The contents of the file the links point to. no_secret looks for two separate pieces of it, so a
// partial copy on the page is noticed too.
const char* const Secret = "root:$6$not-for-the-page:19000:0:99999:7:::";
// A line the program understands. Its text on the page shows that the log was read in spite of
// what lies beside it.
const char* const Good_line = "20:00:02  03-15-2025    System reset.\r\n";

// The address space the program may use: a reader that takes a whole file
// in, or one line of it however long, runs out long before the end.
#if defined(__SANITIZE_ADDRESS__)
const std::string Limit = "";  // the sanitizer reserves far more than this
#else
// The shell counts this in KiB, so it is 200 MiB. That is less than the 268,435,456 bytes read
// from the end of a huge log, so even that part cannot be held in memory at once.
const std::string Limit = "ulimit -v 204800; ";
#endif

// One arrangement of the directory and what the program must make of it. The checks common to all
// cases are in the loop below, so check may be null.
struct Case {
    const char* name;
    std::function<void()> arrange;  // in the test directory; the logs go in house/
    const char* args;
    int status;
    std::vector<std::string> err;  // each on standard error once
    std::function<void(const std::string& page)> check;
};

TEST(HostileDirectory, NothingIsFollowedWaitedOnOrReadWithoutBound) {
    WorkDir dir;
    // Makes a file of exactly size bytes that takes almost no disk space: a hole, then the tail.
    // The hole reads as zero bytes, which contain no line end, so it counts as one very long line.
    const auto sparse = [](const std::string& name, off_t size, const std::string& tail) {
        write_bytes(name, "");
        // Leaves room for the tail, so the total is the round number the messages quote: 8 << 30
        // is 8,589,934,592.
        ASSERT_EQ(::truncate(name.c_str(), size - static_cast<off_t>(tail.size())), 0);
        std::ofstream(name, std::ios::binary | std::ios::app) << tail;
    };
    const auto no_secret = [](const std::string& page) {
        EXPECT_EQ(page.find("not-for-the-page"), std::string::npos);
        EXPECT_EQ(page.find("root:"), std::string::npos);
    };
    std::string garbage;
    for (int i = 0; i < 200000; ++i) garbage += i % 2 ? "\xFF\xFEgarbage\r\n" : "\n";
    const Case cases[] = {
        {"a link to a file outside",
         [] {
             write_bytes("house/house.log", Good_line);
             // A relative link is resolved from the folder it lies in, so from house/ this reaches
             // secret.txt in the test directory.
             fs::create_symlink("../secret.txt", "house/temp.log");
             fs::create_symlink("../secret.txt", "house/menu0.log");
         },
         "house -o page.html",
         0,
         {"temp.log: not a regular file, skipped\n", "menu0.log: not a regular file, skipped\n"},
         [&](const std::string& page) {
             no_secret(page);
             EXPECT_NE(page.find("System reset."), std::string::npos);
         }},
        {"a link to a device",
         [] {
             // Neither device has an end: a reader that followed these links would stop only at
             // the memory limit or the timeout.
             fs::create_symlink("/dev/zero", "house/house.log");
             fs::create_symlink("/dev/urandom", "house/temp.log");
         },
         "house -o page.html",
         0,
         {"house.log: not a regular file, skipped\n", "temp.log: not a regular file, skipped\n"},
         nullptr},
        {"a FIFO",
         [] { ASSERT_EQ(::mkfifo("house/house.log", 0644), 0); },
         "house -o page.html",
         0,
         {"house.log: not a regular file, skipped\n"},
         nullptr},
        {"a directory",
         [] { fs::create_directory("house/temp.log"); },
         "house -o page.html",
         0,
         {"temp.log: not a regular file, skipped\n"},
         nullptr},
        {"a hard link to a file outside",
         [] { fs::create_hard_link("secret.txt", "house/temp.log"); },
         "house -o page.html",
         0,
         {"temp.log: has another name (a hard link), skipped\n"},
         nullptr},
        {"the archive a link to a folder outside",
         [] {
             write_bytes("house/house.log", Good_line);
             fs::create_directories("outside/2025-03-15_20-00-00");
             fs::create_symlink("../secret.txt", "outside/2025-03-15_20-00-00/menu0.log");
             fs::create_symlink("../outside", "house/archive");
         },
         "house -o page.html",
         0,
         {"archive: not a folder, skipped\n"},
         nullptr},
        {"an archived alarm's folder and snapshot links",
         [] {
             write_bytes("house/house.log", Good_line);
             // A real folder beside the linked one: the link in place of a folder and the link
             // inside a folder must each be reported by its own message.
             fs::create_directories("house/archive/2025-03-15_20-00-01");
             fs::create_directories("outside");
             fs::create_symlink("../../outside", "house/archive/2025-03-15_20-00-00");
             fs::create_symlink("../../../secret.txt", "house/archive/2025-03-15_20-00-01/menu0.log");
         },
         "house -o page.html",
         0,
         {"archive/2025-03-15_20-00-00: a link, not a folder, skipped\n",
          "archive/2025-03-15_20-00-01/menu0.log: not a regular file, skipped\n"},
         nullptr},
        {"a huge sparse log",
         [&] { sparse("house/house.log", off_t{8} << 30, std::string("\r\n") + Good_line); },
         "house -o page.html",
         0,
         {"house.log: 8,589,934,592 bytes: only the last 268,435,456 are read, their lines counted from there\n"},
         [](const std::string& page) {
             // The tail begins with CR LF, which ends the run of zero bytes. The good line after
             // it therefore stands alone and falls within the part that is read.
             EXPECT_NE(page.find("System reset."), std::string::npos) << "the newest line";
         }},
        {"one line of a gigabyte",
         [&] { sparse("house/temp.log", off_t{1} << 30, "\r\n"); },
         "house -o page.html",
         0,
         {"temp.log: 1,073,741,824 bytes: only the last 268,435,456 are read, their lines counted from there\n"},
         nullptr},
        {"garbage",
         [&] {
             write_bytes("house/house.log", garbage);
             std::string noise;
             // The product is unsigned and wraps at 32 bits, and its top byte is kept: i = 1 gives
             // 0x9E3779B1 and so 0x9E. The megabyte of noise is the same on every run.
             for (int i = 0; i < 1 << 20; ++i) noise += static_cast<char>((i * 2654435761u) >> 24);
             write_bytes("house/temp.log", noise);
         },
         "house -o page.html",
         0,
         {"house.log: 200,000 lines not understood, first at line 1: empty line\n"},
         [](const std::string& page) {
             EXPECT_LT(page.size(), 100000u) << "each bad line is not on the page";
             EXPECT_EQ(count_of(page, "<li>line 1: empty line</li>"), 1u);
             // Five of the 200,000 lines are listed, and the rest are given as a number.
             EXPECT_NE(page.find("and 199,995 more"), std::string::npos);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // remove_all deletes a link itself and does not go through it, so an archive linked to
        // ../outside leaves that folder for the next call.
        fs::remove_all("house");
        fs::remove_all("outside");
        fs::remove("page.html");
        fs::create_directory("house");
        // Written anew for each case, and after house is removed, when the hard link's second name
        // for this file is gone.
        write_bytes("secret.txt", std::string(Secret) + "\n");
        k.arrange();
        // A program that waits on a FIFO or reads without end is stopped after 60 seconds. timeout
        // then exits with 124, which fails the status check.
        ShellRun r = run_shell(Limit + "timeout 60 " HOUSEREPORT_PATH " " + k.args);
        EXPECT_EQ(r.status, k.status) << r.err;
        for (const std::string& line : k.err)
            EXPECT_EQ(count_of(r.err, line), 1u) << "wanted " << line << "gave " << r.err;
        // Bounds the whole of standard error, so that 200,000 bad lines cannot bring a message
        // each.
        EXPECT_LE(count_of(r.err, "\n"), 3u) << r.err;
        EXPECT_EQ(r.err.find("not-for-the-page"), std::string::npos);
        EXPECT_EQ(whole_file("secret.txt"), std::string(Secret) + "\n");
        std::string page = whole_file("page.html");
        // A page is expected in every case, even where no log could be read. rfind from position 0
        // tests only the start of the text.
        EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
        no_secret(page);
        if (k.check) k.check(page);
    }
}

// Something planted at the temporary name must not stop the page from being written, while a link
// or FIFO at the page's own name must be refused with status 1. In both cases the file behind a
// link keeps its contents.
TEST(HostileDirectory, ThePageIsWrittenOnlyToAFileOfItsOwn) {
    WorkDir dir;
    fs::create_directory("house");
    write_bytes("house/house.log", Good_line);
    const auto victim_kept = [] { EXPECT_EQ(whole_file("victim.conf"), "keep me\n"); };
    const struct {
        const char* name;
        std::function<void()> arrange;
        int status;
        const char* err;
    } cases[] = {
        {"a link at the temporary name", [] { fs::create_symlink("victim.conf", "page.html.part"); }, 0, ""},
        {"a FIFO at the temporary name", [] { ASSERT_EQ(::mkfifo("page.html.part", 0644), 0); }, 0, ""},
        {"the page's name is a link", [] { fs::create_symlink("victim.conf", "page.html"); }, 1,
         "housereport: will not write the page to page.html: it is a symbolic link\n"},
        {"the page's name is a dangling link", [] { fs::create_symlink("nowhere.conf", "page.html"); }, 1,
         "housereport: will not write the page to page.html: it is a symbolic link\n"},
        {"the page's name is a FIFO", [] { ASSERT_EQ(::mkfifo("page.html", 0644), 0); }, 1,
         "housereport: will not write the page to page.html: it is not a regular file\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // remove takes away a link and not its target, and a name that does not exist is no error,
        // so one list serves whichever case ran before.
        for (const char* name : {"page.html", "page.html.part", "nowhere.conf"}) fs::remove(name);
        write_bytes("victim.conf", "keep me\n");
        k.arrange();
        // Opening a FIFO for writing can wait for a reader that does not come, and the timeout
        // turns such a wait into a wrong status.
        ShellRun r = run_shell("timeout 60 " HOUSEREPORT_PATH " house -o page.html");
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.err, k.err);
        victim_kept();
        // In the dangling link case this file would appear if the program had written through the
        // link.
        EXPECT_FALSE(fs::exists("nowhere.conf"));
        // symlink_status looks at the name itself. A plain exists would follow a link and report a
        // dangling one as absent. The planted link or FIFO must be gone as well.
        EXPECT_FALSE(fs::exists(fs::symlink_status("page.html.part"))) << "no temporary file left";
        if (k.status == 0) {
            // Asked of the name itself again: a link to victim.conf moved into place would pass a
            // check that follows links.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("page.html")));
            EXPECT_NE(whole_file("page.html").find("System reset."), std::string::npos);
        }
    }
}

}  // namespace
