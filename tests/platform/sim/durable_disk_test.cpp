// What a power cut leaves of each kind of change, over many seeds: only
// outcomes the file layer allows, and every one of them comes up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/posix/posix.h"
#include "platform/sim/durable_disk.h"
#include "platform/sim/virtual_clock.h"
#include "support/workdir.h"

namespace {

using Outcome = std::optional<std::string>;  // none: no file

// A missing file gives nullopt and not an empty string, so a set of outcomes can tell a lost file
// from one that is there but empty.
Outcome file_of(const std::string& name) {
    if (!std::filesystem::exists(name)) return std::nullopt;
    return whole_file(name);
}

// Each case is run once per seed in a directory of its own. Every result must be in the allowed
// set, and the results gathered over the seeds must in turn fill that set, so neither a disk that
// loses too much nor one that loses nothing passes.
TEST(DurableDisk, APowerCutLeavesOnlyWhatTheFileLayerAllows) {
    struct Case {
        const char* what;
        Outcome before;  // the file's contents on the platter at the start
        std::function<void(sim::DurableDisk&, sim::VirtualClock&)> changes;
        // Every outcome the cut may leave; `prefixes` allows any prefix of
        // the appended bytes as well, beyond `before`.
        std::set<Outcome> outcomes;
        // Stays empty where the outcomes are not the old contents plus a prefix. The case with the
        // 0x1A byte lists its own: "cd" takes that byte's place, giving "abc" and "abcd".
        std::string appended;
    };
    const Case cases[] = {
        {"durable append", "a\r\n", [](auto& d, auto&) { d.append("f.log", "b\r\n", true); }, {"a\r\nb\r\n"}, ""},
        {"plain append", "x", [](auto& d, auto&) { d.append("f.log", "12345678", false); }, {}, "12345678"},
        {"plain append creating the file",
         std::nullopt,
         [](auto& d, auto&) { d.append("f.log", "abc", false); },
         {std::nullopt},
         "abc"},
        {"durable append after plain ones",
         "a",
         [](auto& d, auto&) {
             // The later durable append takes this plain one with it: "abc" is the only outcome,
             // so neither "a" nor "ac" may be left.
             d.append("f.log", "b", false);
             d.append("f.log", "c", true);
         },
         {"abc"},
         ""},
        {"plain append over an end-of-file byte",
         std::string("ab\x1A"),
         [](auto& d, auto&) { d.append("f.log", "cd", false); },
         {std::string("ab\x1A"), "abc", "abcd"},
         ""},
        {"plain append, then a replacement",
         "x",
         [](auto& d, auto&) {
             // No prefix of this append is allowed once a replacement follows: "xy" or "xyz" after
             // the cut fails the case.
             d.append("f.log", "yz", false);
             d.replace("f.log", "new");
         },
         {"x", "new"},
         ""},
        {"replacement", "old", [](auto& d, auto&) { d.replace("f.log", "new"); }, {"old", "new"}, ""},
        {"replacement creating the file",
         std::nullopt,
         [](auto& d, auto&) { d.replace("f.log", "new"); },
         {std::nullopt, "new"},
         ""},
        {"two replacements",
         "old",
         [](auto& d, auto&) {
             // "mid" is not among the outcomes: the cut leaves the file as it was before both
             // replacements or after the second.
             d.replace("f.log", "mid");
             d.replace("f.log", "new");
         },
         {"old", "new"},
         ""},
        {"delete", "old", [](auto& d, auto&) { d.remove("f.log"); }, {std::nullopt, "old"}, ""},
        {"wildcard delete", "old", [](auto& d, auto&) { d.remove_matching("F", ".LOG"); }, {std::nullopt, "old"}, ""},
        {"delete, then a durable file created",
         "old",
         [](auto& d, auto&) {
             // A delete alone may be undone by the cut, as the "delete" case allows. Here the
             // durable append to another file settles it, so f.log must be gone for every seed.
             d.remove("f.log");
             d.append("g.log", "line\r\n", true);
         },
         {std::nullopt},
         ""},
        {"replacement written back",
         "old",
         [](auto& d, auto& clock) {
             d.replace("f.log", "new");
             // Only the clock moves here, with no further call on the disk, and that alone takes
             // "old" out of the outcomes.
             clock.advance_to(clock.elapsed() + sim::DurableDisk::Writeback_seconds);
         },
         {"new"},
         ""},
        {"failed replacement",
         "old",
         [](auto& d, auto&) {
             std::filesystem::create_directory(".f.log.tmp");  // the temporary file cannot be made
             EXPECT_FALSE(d.replace("f.log", "new"));
             // Has to go before the cut, since the directory is then checked to hold nothing but
             // f.log and g.log.
             std::filesystem::remove(".f.log.tmp");
         },
         {"old"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<Outcome> allowed = c.outcomes;
        const std::string base = c.before.value_or("");
        // Starts at one byte: with "x" before and "12345678" appended this adds "x1", "x12" and so
        // on to "x12345678", eight outcomes.
        for (size_t n = 1; n <= c.appended.size(); ++n) allowed.insert(base + c.appended.substr(0, n));
        // The outcome where no appended byte survives. A file that did not exist before lists
        // nullopt itself, so an empty file is not allowed there.
        if (!c.appended.empty() && c.before) allowed.insert(c.before);
        std::set<Outcome> seen;
        for (uint64_t seed = 1; seed <= 60; ++seed) {
            WorkDir work;
            // Written past the simulated disk and before it is made, so these bytes are not among
            // the changes a cut can undo. The temporary stream closes at the end of the statement,
            // which flushes them.
            if (c.before) std::ofstream("f.log", std::ios::binary) << *c.before;
            auto directory = posix::make_files();
            sim::VirtualClock clock(2025, 3, 15, 43200);
            sim::DurableDisk disk(*directory, clock);
            disk.seed(seed);
            c.changes(disk, clock);
            disk.cut();
            Outcome left = file_of("f.log");
            EXPECT_TRUE(allowed.count(left)) << "seed " << seed << ": " << left.value_or("(no file)");
            seen.insert(left);
            EXPECT_EQ(disk.at_risk(), 0u);
            // Nothing but the file itself is left behind.
            for (const auto& e : std::filesystem::directory_iterator("."))
                EXPECT_TRUE(e.path().filename() == "f.log" || e.path().filename() == "g.log") << e.path();
        }
        // Not an idealised disk: each allowed outcome happens for some seed
        // (of a long append, at least the two ends and one between).
        if (c.appended.size() > 4) {
            EXPECT_TRUE(seen.count(c.before) && seen.count(base + c.appended));
            // Nine outcomes are allowed for the eight-byte append, and 60 seeds need not hit each
            // of them, so a sample is enough here.
            EXPECT_GE(seen.size(), 3u);
        } else {
            EXPECT_EQ(seen, allowed);
        }
    }
}

TEST(DurableDisk, WithoutACutItIsTheDirectory) {
    WorkDir work;
    auto directory = posix::make_files();
    sim::VirtualClock clock(2025, 3, 15, 43200);
    sim::DurableDisk disk(*directory, clock);
    ASSERT_TRUE(disk.append("a.log", "one\r\n", false));
    ASSERT_TRUE(disk.replace("menu0.log", "snap"));
    ASSERT_TRUE(disk.replace("menu1.log", "snap"));
    EXPECT_EQ(disk.remove_matching("menu", ".log"), 2);
    std::string bytes;
    ASSERT_TRUE(disk.read("a.log", bytes));
    EXPECT_EQ(bytes, "one\r\n");
    EXPECT_FALSE(std::filesystem::exists("menu0.log"));
    // Four calls changed three names, a.log, menu0.log and menu1.log, and the count matches the
    // names.
    EXPECT_EQ(disk.at_risk(), 3u);
    clock.advance_to(clock.elapsed() + sim::DurableDisk::Writeback_seconds);
    EXPECT_EQ(disk.at_risk(), 0u);
}

}  // namespace
