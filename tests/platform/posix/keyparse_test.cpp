// Terminal input bytes into PC key presses.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "platform/posix/keyparse.h"

namespace {

using posix::FunctionKeyStyle;
using posix::KeyParser;

// "C-A-S-" modifiers, then F<n>, an arrow, an editing key by name, or a
// character and its scan code ("a/1E"; "#27/01" for one that does not print).
std::string show(const KeyPress& k) {
    std::string s;
    if (k.ctrl) s += "C-";
    if (k.alt) s += "A-";
    if (k.shift) s += "S-";
    switch (k.kind) {
        case KeyKind::Function: return s + "F" + std::to_string(k.code);
        case KeyKind::Up: return s + "Up";
        case KeyKind::Down: return s + "Down";
        case KeyKind::Left: return s + "Left";
        case KeyKind::Right: return s + "Right";
        case KeyKind::Extended:
            switch (k.scan) {
                case Scan::Home: return s + "Home";
                case Scan::End: return s + "End";
                case Scan::Page_up: return s + "PgUp";
                case Scan::Page_down: return s + "PgDn";
                case Scan::Insert: return s + "Ins";
                case Scan::Delete: return s + "Del";
                case Scan::Centre: return s + "Centre";
            }
            return s + "scan " + std::to_string(k.scan);
        case KeyKind::Char: break;
    }
    char scan[8];
    std::snprintf(scan, sizeof scan, "/%02X", k.scan);
    if (k.code > 32 && k.code < 127) s += static_cast<char>(k.code);
    else s += "#" + std::to_string(k.code);
    return s + scan;
}

std::string join(const std::vector<KeyPress>& keys) {
    std::string s;
    for (const KeyPress& k : keys) s += (s.empty() ? "" : " ") + show(k);
    return s;
}

struct Case {
    const char* bytes;
    size_t length;  // 0: up to the terminating null
    const char* keys;
    bool lone = false;  // the keys only come once the escape timeout has passed
    FunctionKeyStyle style = FunctionKeyStyle::Xterm;
};

const Case Cases[] = {
    // Ordinary characters carry the shift state of a US keyboard.
    {"a", 0, "a/1E"},
    {"A", 0, "S-A/1E"},
    {"!", 0, "S-!/02"},
    {"ab7", 0, "a/1E b/30 7/08"},
    {"\r", 0, "#13/1C"},
    {"\x7f", 0, "#8/0E"},
    {"\t", 0, "#9/0F"},
    // Ctrl-C is a key like any other.
    {"\x03", 0, "C-#3/2E"},
    {"\0", 1, "C-#0/03"},
    // Function keys: xterm, then with its modifier parameter.
    {"\x1bOP", 0, "F1"},
    {"\x1bOS", 0, "F4"},
    {"\x1b[15~", 0, "F5"},
    {"\x1b[17~", 0, "F6"},
    {"\x1b[21~", 0, "F10"},
    {"\x1b[1;2P", 0, "S-F1"},
    {"\x1b[1;3Q", 0, "A-F2"},
    {"\x1b[15;5~", 0, "C-F5"},
    {"\x1b[21;2~", 0, "S-F10"},
    {"\x1b[19;8~", 0, "C-A-S-F8"},
    {"\x1bO5P", 0, "C-F1"},
    // The Linux console and rxvt.
    {"\x1b[[A", 0, "F1"},
    {"\x1b[[E", 0, "F5"},
    {"\x1b[11~", 0, "F1"},
    {"\x1b[14~", 0, "F4"},
    {"\x1b[25~", 0, "S-F3"},
    {"\x1b[34~", 0, "S-F10"},
    {"\x1b[11^", 0, "C-F1"},
    {"\x1b[23~", 0, "S-F1", false, FunctionKeyStyle::Console},
    {"\x1b[24~", 0, "S-F2", false, FunctionKeyStyle::Console},
    // ...where xterm sends F11 and F12.
    {"\x1b[23~\x1b[24~", 0, "F11 F12"},
    {"\x1b[24;2~", 0, "S-F12"},
    // rxvt's Shift-F11 and Ctrl-Shift-F12 end in "$" and "@": keys of their
    // own, and what follows them still counts.
    {"\x1b[23$", 0, "S-F11", false, FunctionKeyStyle::Console},
    {"\x1b[23$x", 0, "S-F11 x/2D", false, FunctionKeyStyle::Console},
    {"\x1b[24@\x1b[21~", 0, "C-S-F12 F10", false, FunctionKeyStyle::Console},
    {"\x1b[23$x", 0, "S-F11 x/2D"},
    // Editing keys: xterm's own Home and End in both cursor modes, the
    // Linux console's and rxvt's codes, with modifiers; the keypad's centre.
    {"\x1b[H\x1b[F\x1bOH\x1bOF", 0, "Home End Home End"},
    {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", 0, "Home End Home End"},
    {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", 0, "Ins Del PgUp PgDn"},
    {"\x1b[1;5H\x1b[3;2~\x1b[5^\x1b[6$", 0, "C-Home S-Del C-PgUp S-PgDn"},
    {"\x1b[E\x1bOE\x1b[G", 0, "Centre Centre Centre"},
    {"\x1b\x1b[3~", 0, "A-Del"},
    // Shift-Tab.
    {"\x1b[Z", 0, "S-#9/0F"},
    {"\x1b[13$", 0, "S-F3", false, FunctionKeyStyle::Console},
    // Cursor keys in both cursor modes, with modifiers.
    {"\x1b[A", 0, "Up"},
    {"\x1bOB", 0, "Down"},
    {"\x1b[C\x1b[D", 0, "Right Left"},
    {"\x1b[1;5C", 0, "C-Right"},
    {"\x1b[1;2D", 0, "S-Left"},
    {"\x1b[a", 0, "S-Up"},
    {"\x1bOd", 0, "C-Left"},
    // Alt: ESC before the key. Upper case is Caps Lock, not Shift.
    {"\x1b"
     "1",
     0, "A-1/02"},
    {"\x1b"
     "0",
     0, "A-0/0B"},
    {"\x1bh", 0, "A-h/23"},
    {"\x1bH", 0, "A-H/23"},
    {"\x1b!", 0, "A-S-!/02"},
    {"\x1b\x01", 0, "C-A-#1/1E"},
    {"\x1b\x1b[A", 0, "A-Up"},
    {"\x1b\x1b[21~", 0, "A-F10"},
    // Keys reported with all their modifiers.
    {"\x1b[27;3;49~", 0, "A-1/02"},
    {"\x1b[49;7u", 0, "C-A-1/02"},
    // Keys typed on their own that begin like a sequence.
    {"\x1b", 0, "#27/01", true},
    {"\x1b\x1b", 0, "#27/01 #27/01", true},
    {"\x1b[", 0, "A-[/1A", true},
    {"\x1bO", 0, "A-O/18", true},
    // Characters beyond ASCII arrive as UTF-8 and become code page 437.
    {"\xc3\xa9", 0, "#130/00"},
    {"\xe2\x96\x91", 0, "#176/00"},
    // Noise is dropped; what follows it still counts.
    {"\x1b[99~x", 0, "x/2D"},
    {"\x1b[99~", 0, ""},
    {"\x1b[?1;2c", 0, ""},
    {"\x1b[1;2x", 0, ""},
    {"\x1b[12\x03", 0, "C-#3/2E"},
    {"\x1b[[Zq", 0, "q/10"},
    {"\xff\xc3(", 0, "S-(/0A"},
    {"\x1b[2", 0, "", true},
};

TEST(KeyParser, TurnsTerminalBytesIntoPcKeyPresses) {
    for (const Case& c : Cases) {
        std::string bytes(c.bytes, c.length ? c.length : std::char_traits<char>::length(c.bytes));
        KeyParser parser(c.style);
        std::vector<KeyPress> keys;
        parser.feed(bytes, keys);
        if (c.lone) {
            EXPECT_TRUE(parser.waiting()) << "bytes " << ::testing::PrintToString(bytes);
            parser.flush(keys);
        }
        EXPECT_EQ(join(keys), c.keys) << "bytes " << ::testing::PrintToString(bytes);
        EXPECT_FALSE(parser.waiting()) << "bytes " << ::testing::PrintToString(bytes);
    }
}

TEST(KeyParser, SequenceSplitAcrossReadsIsOneKey) {
    for (const char* whole : {"\x1b[21;2~", "\x1bOP", "\x1b[[B", "\x1b\x1b[A", "\xe2\x96\x91"}) {
        std::string bytes = whole;
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            KeyParser parser;
            std::vector<KeyPress> keys;
            parser.feed(bytes.substr(0, cut), keys);
            EXPECT_TRUE(keys.empty()) << ::testing::PrintToString(bytes) << " cut at " << cut;
            parser.feed(bytes.substr(cut), keys);
            EXPECT_EQ(keys.size(), 1u) << ::testing::PrintToString(bytes) << " cut at " << cut;
        }
    }
}

TEST(KeyParser, AnyBytesEndWithNothingWaiting) {
    // Whatever arrives, a timeout leaves the parser empty and ready: noise
    // can never hold back the keys that follow it.
    std::mt19937 random(7);
    const std::string alphabet = "\x1b[O;0123456789~^$@ABCDPQRSu\x01\x7f\xc3\xa9\xff";
    for (int round = 0; round < 2000; ++round) {
        KeyParser parser;
        std::vector<KeyPress> keys;
        std::string noise;
        int n = static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i) noise += alphabet[random() % alphabet.size()];
        parser.feed(noise, keys);
        parser.flush(keys);
        ASSERT_FALSE(parser.waiting()) << ::testing::PrintToString(noise);
        keys.clear();
        parser.feed("\x1b[21~", keys);
        ASSERT_EQ(join(keys), "F10") << "after " << ::testing::PrintToString(noise);
    }
}

TEST(KeyParser, AnOverlongSequenceGivesTheSameKeysHoweverItArrives) {
    // Noise is cut at the longest sequence whether it came in one read or
    // in many: the keys after it must not depend on the reads.
    const std::string bytes = "\x1b[" + std::string(40, ';') + "324~x";
    auto keys_in_reads = [&](size_t step) {
        KeyParser parser;
        std::vector<KeyPress> keys;
        for (size_t at = 0; at < bytes.size(); at += step) parser.feed(bytes.substr(at, step), keys);
        parser.flush(keys);
        return join(keys);
    };
    const std::string at_once = keys_in_reads(bytes.size());
    EXPECT_NE(at_once.find("x/2D"), std::string::npos) << at_once;
    for (size_t step : {1u, 2u, 6u, 31u}) EXPECT_EQ(keys_in_reads(step), at_once) << "reads of " << step;
}

TEST(KeyParser, StyleFollowsTerm) {
    EXPECT_EQ(posix::function_key_style_of("linux"), FunctionKeyStyle::Console);
    EXPECT_EQ(posix::function_key_style_of("rxvt-unicode-256color"), FunctionKeyStyle::Console);
    EXPECT_EQ(posix::function_key_style_of("xterm-256color"), FunctionKeyStyle::Xterm);
    EXPECT_EQ(posix::function_key_style_of("tmux-256color"), FunctionKeyStyle::Xterm);
    EXPECT_EQ(posix::function_key_style_of(nullptr), FunctionKeyStyle::Xterm);
}

}  // namespace
