// PAGEVIEW on the simulated console: which snapshots it shows, in what
// order, what the answers at its prompt do, and what it makes of files that
// are not whole snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "page/attribute.h"
#include "page/menu_file.h"
#include "platform/posix/posix.h"
#include "platform/sim/keys.h"
#include "platform/sim/virtual_clock.h"
#include "support/house_fixture.h"
#include "support/workdir.h"
#include "viewer/viewer.h"

namespace {

const std::string Prompt = "Repeat or exit? (r/e)? ";
// The prompt's row before anything is typed, without its last blank.
const std::string Asked = "Repeat or exit? (r/e)?";

class ShownConsole : public Console {
public:
    void present(const PageImage& page) override { shown = page; }
    void invalidate() override {}
    PageImage shown{};
};

std::string top_row(const PageImage& page) {
    std::string row = row_text(page, 1);
    return row.erase(row.find_last_not_of(' ') + 1);
}

// Keys typed one by one, each after a look at the keyboard that finds
// nothing, so the viewer has to wait for every one. Records the screen as
// each key is pressed.
class TypedKeys : public Keyboard {
public:
    explicit TypedKeys(const ShownConsole& console) : console_(console) {}

    // Characters; "\n" is Enter and "\b" Backspace.
    void type(const std::string& text) {
        for (char ch : text) {
            KeyPress key;
            key.code = ch == '\n' ? 13 : ch == '\b' ? 8 : static_cast<unsigned char>(ch);
            press(key);
        }
    }
    void press(const KeyPress& key) { queue_.push_back(key); }
    size_t left() const { return queue_.size(); }

    bool poll(KeyPress& key) override {
        if (queue_.empty() || (idle_ = !idle_)) return false;
        pages.push_back(console_.shown);
        seen.push_back(top_row(console_.shown));
        key = queue_.front();
        queue_.pop_front();
        return true;
    }
    std::vector<PageImage> pages;   // the screen at each key
    std::vector<std::string> seen;  // its top row

private:
    const ShownConsole& console_;
    std::deque<KeyPress> queue_;
    bool idle_ = false;
};

// A snapshot whose top row names it.
PageImage snapshot_page(int n) {
    PageImage page;
    blank_page(page);
    PageCursor at;
    write_text(page, at, "snapshot " + std::to_string(n), attribute_of(Colour::light_green));
    return page;
}

void write_file(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

void write_snapshots(std::initializer_list<int> numbers) {
    for (int n : numbers) write_file(menu_file_name(n), encode_menu_file(snapshot_page(n)));
}

// One run of the viewer in the working directory, on a virtual clock.
struct ViewerRun {
    std::unique_ptr<Files> files = posix::make_files();
    sim::VirtualClock clock{2025, 3, 3, 10 * 3600.0};
    ShownConsole console;
    TypedKeys keys{console};
    Viewer viewer{ViewerDevices{&console, &keys, files.get(), &clock}};

    // The viewer until it ends; false when it was still waiting for a key
    // after ten virtual minutes.
    bool run() {
        clock.stop_at(clock.elapsed() + 600);
        try {
            run_viewer(viewer);
            return true;
        } catch (const sim::Stop&) {
            return false;
        }
    }
};

class Pageview : public ::testing::Test {
protected:
    WorkDir dir;
};

TEST_F(Pageview, ShowsEachSnapshotUpToTheFirstMissingNumber) {
    write_snapshots({0, 1, 3});
    ViewerRun r;
    // Function and cursor keys move on as well as a character does.
    KeyPress f1, up;
    f1.kind = KeyKind::Function, f1.code = 1;
    up.kind = KeyKind::Up;
    r.keys.press(f1);
    r.keys.press(up);
    r.keys.type("e\n");
    ASSERT_TRUE(r.run());
    EXPECT_EQ(r.keys.seen, (std::vector<std::string>{"snapshot 0", "snapshot 1", Asked, Prompt + "e"}));
    EXPECT_EQ(r.keys.pages[1], snapshot_page(1));
    // The prompt and the answer stay, on a screen cleared for them.
    EXPECT_EQ(page_lines(r.console.shown), Prompt + "e\n");
}

TEST_F(Pageview, WithoutSnapshotsThePromptComesAtOnceAndAgainAfterR) {
    ViewerRun r;
    r.keys.type("r\ne\n");
    ASSERT_TRUE(r.run());
    EXPECT_EQ(r.keys.seen, (std::vector<std::string>{Asked, Prompt + "r", Asked, Prompt + "e"}));
}

TEST_F(Pageview, OnlyRStartsAgainAtTheFirstSnapshot) {
    // The answer is the text before the first comma without its leading
    // blanks; Backspace takes back what was typed.
    const struct Case {
        const char* typed;
        bool again;
    } cases[] = {
        {"r", true},   {"R", true},  {"  r", true}, {"r,exit", true}, {"x\br", true}, {"\br", true},
        {"rr", false}, {"e", false}, {"r ", false}, {"", false},      {"r\b", false}, {",r", false},
    };
    write_snapshots({0});
    for (const Case& k : cases) {
        ViewerRun r;
        r.keys.type(std::string("x") + k.typed + "\n" + "xe\n");
        ASSERT_TRUE(r.run()) << k.typed;
        EXPECT_EQ(std::count(r.keys.seen.begin(), r.keys.seen.end(), "snapshot 0"), k.again ? 2 : 1)
            << "'" << k.typed << "'";
        // An answer that ends the program leaves the keys after it unread.
        EXPECT_EQ(r.keys.left(), k.again ? 0u : 3u) << "'" << k.typed << "'";
    }
}

TEST_F(Pageview, TheLineTakesAtMost255Characters) {
    ViewerRun r;
    r.keys.type(std::string(300, 'a') + "\b\b\n");
    ASSERT_TRUE(r.run());
    std::string line = Prompt + std::string(253, 'a');
    std::string rows;
    for (size_t at = 0; at < line.size(); at += Screen_cols) rows += line.substr(at, Screen_cols) + "\n";
    EXPECT_EQ(page_lines(r.console.shown), rows);
}

TEST_F(Pageview, AFileThatIsNoWholeSnapshotEndsTheSequence) {
    std::string whole = encode_menu_file(snapshot_page(1));
    const struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", whole.substr(0, 2000)},
        {"no signature", "\xFE" + whole.substr(1)},
        {"empty", ""},
        {"a directory", ""},
    };
    write_snapshots({0, 2});
    for (const Case& k : cases) {
        std::filesystem::remove("menu1.log");
        if (k.what == std::string("a directory")) std::filesystem::create_directory("menu1.log");
        else write_file("menu1.log", k.bytes);
        ViewerRun r;
        r.keys.type("xe\n");
        ASSERT_TRUE(r.run()) << k.what;
        EXPECT_EQ(r.keys.seen, (std::vector<std::string>{"snapshot 0", Asked, Prompt + "e"})) << k.what;
    }
}

TEST_F(Pageview, ALongerFileOrALengthPastTheScreenIsShownReadingNoMoreThanASnapshot) {
    auto with_length = [](int n, unsigned length) {
        std::string bytes = encode_menu_file(snapshot_page(n));
        bytes[5] = static_cast<char>(length & 0xFF);
        bytes[6] = static_cast<char>(length >> 8);
        return bytes;
    };
    write_snapshots({0});
    write_file("menu1.log", encode_menu_file(snapshot_page(1)) + std::string(100000, 'x'));
    write_file("menu2.log", with_length(2, 8000));
    write_file("menu3.log", with_length(3, 65535) + std::string(70000, 'y'));
    // The most any load asks of a file.
    struct Bounded : FilesOver {
        using FilesOver::FilesOver;
        bool read(const std::string& name, std::string& bytes) override {
            most = SIZE_MAX;
            return inner_.read(name, bytes);
        }
        bool read_start(const std::string& name, std::string& bytes, size_t limit) override {
            most = std::max(most, limit);
            return inner_.read_start(name, bytes, limit);
        }
        size_t most = 0;
    };
    ViewerRun r;
    Bounded bounded(*r.files);
    r.viewer.io.files = &bounded;
    r.keys.type("xxxxe\n");
    ASSERT_TRUE(r.run());
    EXPECT_EQ(r.keys.seen,
              (std::vector<std::string>{"snapshot 0", "snapshot 1", "snapshot 2", "snapshot 3", Asked, Prompt + "e"}));
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(r.keys.pages[static_cast<size_t>(n)], snapshot_page(n)) << n;
    EXPECT_EQ(bounded.most, Menu_file_bytes);
}

TEST_F(Pageview, ASnapshotReplacedWhileItIsLoadedIsTheOldOneOrTheNew) {
    // The controller replaces a snapshot by renaming a finished file into
    // its place; a load at any moment gets one whole page or the other.
    const std::string first = encode_menu_file(snapshot_page(1)), second = encode_menu_file(snapshot_page(2));
    write_file("menu0.log", first);
    std::atomic<bool> done{false};
    std::thread controller([&] {
        auto files = posix::make_files();
        for (int i = 0; i < 400; ++i) files->replace("menu0.log", i % 2 ? first : second);
        done = true;
    });
    ViewerRun r;
    int loads = 0;
    bool whole = true;
    while (whole && (!done || loads < 10)) {
        whole = load_snapshot(r.viewer) && (r.viewer.screen == snapshot_page(1) || r.viewer.screen == snapshot_page(2));
        ++loads;
    }
    controller.join();
    EXPECT_TRUE(whole) << "load " << loads;
}

// The controller's own snapshot of an alarm, blinking status lines and all,
// comes back on the screen byte for byte.
class PageviewOfTheController : public HouseTest {};

TEST_F(PageviewOfTheController, ShowsTheSavedPageAsItWas) {
    house.set_sensors(254);
    house.at(5, [](sim::House& h) { h.set_sensors(190); });  // kitchen motion, door unlocked
    house.run(8);
    std::string saved = file("menu0.log");
    ASSERT_EQ(saved.size(), Menu_file_bytes);

    ViewerRun r;
    r.keys.type("x");
    r.run();
    ASSERT_FALSE(r.keys.pages.empty());
    const PageImage& shown = r.keys.pages[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown.data()), Page_bytes), saved.substr(7, Page_bytes));
    EXPECT_EQ(shown[cell_offset(11, 40) + 1], 140);  // blinking light red
}

}  // namespace
