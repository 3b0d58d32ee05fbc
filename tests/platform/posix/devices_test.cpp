// Serial lines through a pseudo-terminal, the printer through a file, the
// console on a terminal that stops reading, and the wall clock. No real
// serial port, printer or I/O port is touched.
#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/posix/posix.h"
#include "platform/posix/terminal_model.h"

namespace {

// A pseudo-terminal pair standing in for a serial cable: the controller
// writes to the slave, the test reads what comes out of the master.
class Cable {
public:
    // `cooked`: as below; else raw, as a printer's port takes the bytes.
    explicit Cable(bool cooked = true) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(grantpt(master_), 0);
        EXPECT_EQ(unlockpt(master_), 0);
        path_ = ptsname(master_);
        // Start from a cooked line (output translation on, a fast speed)
        // so that leaving any of it in place shows.
        int slave = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(slave, &t);
        if (cooked) {
            t.c_oflag |= OPOST | ONLCR;
            t.c_cflag |= CRTSCTS;
            cfsetospeed(&t, B9600);
        } else {
            cfmakeraw(&t);
        }
        tcsetattr(slave, TCSANOW, &t);
        keep_open_ = slave;  // the settings live as long as a slave is open
    }
    ~Cable() {
        ::close(keep_open_);
        ::close(master_);
    }
    const std::string& path() const { return path_; }

    termios settings() const {
        termios t{};
        tcgetattr(keep_open_, &t);
        return t;
    }

    // Everything that arrives within a short while.
    std::string received(size_t expected) const {
        std::string got;
        while (got.size() < expected) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) break;
            char buf[256];
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    // Nothing has arrived: what was to be sent has been, or never will be.
    bool quiet() const {
        pollfd p{master_, POLLIN, 0};
        return poll(&p, 1, 100) == 0;
    }

private:
    int master_ = -1, keep_open_ = -1;
    std::string path_;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { unsetenv(name_); }

private:
    const char* name_;
};

TEST(SerialLine, OpensAt1200Baud8N1WithoutHandshake) {
    Cable cable;
    ScopedEnv com1("HOUSECTL_COM1", cable.path());
    std::string error;
    auto line = posix::make_serial(posix::SerialDevices::named_only)->open(1, error);
    ASSERT_TRUE(line) << error;

    termios t = cable.settings();
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B1200));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    EXPECT_FALSE(t.c_oflag & OPOST);
}

TEST(SerialLine, BytesArriveExactlyAsWritten) {
    Cable cable;
    ScopedEnv com2("HOUSECTL_COM2", cable.path());
    std::string error;
    auto line = posix::make_serial(posix::SerialDevices::named_only)->open(2, error);
    ASSERT_TRUE(line) << error;
    // A line feed alone, a line with its CR LF, and bytes a translating or
    // stripping line would change.
    const std::string bytes =
        std::string("\n") + "Alarm Condition. 12:00 01-02-2007\r\n" + std::string("\0\x11\x13\xff\x7f", 5);
    EXPECT_TRUE(line->write(bytes));
    EXPECT_EQ(cable.received(bytes.size()), bytes);
}

TEST(SerialLine, MissingDeviceNamesItAndTheVariable) {
    ScopedEnv com1("HOUSECTL_COM1", "/nonexistent/serial-device");
    std::string error;
    EXPECT_FALSE(posix::make_serial(posix::SerialDevices::named_only)->open(1, error));
    EXPECT_NE(error.find("COM1"), std::string::npos) << error;
    EXPECT_NE(error.find("/nonexistent/serial-device"), std::string::npos) << error;
    EXPECT_NE(error.find("HOUSECTL_COM1"), std::string::npos) << error;
}

// What COM1 may name: a character device, never reached through a link;
// a regular file only with the simulated house. A line may be opened as
// root: a file it could append to, or a link someone else could turn, would
// let the alarm's lines into any file.
TEST(SerialLine, OnlyACharacterDeviceAndNoLinkWithARegularFileOnlyForTheSimulatedHouse) {
    Cable cable;
    char dir_template[] = "/tmp/housectl-serial-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template, file = dir + "/shadow", link = dir + "/com1";
    std::ofstream(file) << "root's\n";
    ASSERT_EQ(::symlink(cable.path().c_str(), link.c_str()), 0);
    const std::string to_dir = dir + "/devices";
    ASSERT_EQ(::symlink("/dev", to_dir.c_str()), 0);
    struct Case {
        const char* what;
        std::string path;
        posix::SerialDevices house;
        std::string refusal;  // empty: opened
    };
    const Case cases[] = {
        {"a pseudo-terminal", cable.path(), posix::SerialDevices::defaults, ""},
        {"a regular file on the real PC", file, posix::SerialDevices::defaults,
         "a regular file, not a character device"},
        {"a regular file with the simulated house", file, posix::SerialDevices::named_only, ""},
        {"a link to the pseudo-terminal", link, posix::SerialDevices::defaults, "(to " + cable.path() + ")"},
        {"a link with the simulated house", link, posix::SerialDevices::named_only, "symbolic link"},
        {"a link on the way", to_dir + cable.path().substr(4), posix::SerialDevices::defaults, "symbolic link"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScopedEnv com1("HOUSECTL_COM1", k.path);
        std::string error;
        auto line = posix::make_serial(k.house)->open(1, error);
        EXPECT_EQ(line != nullptr, k.refusal.empty()) << error;
        if (!k.refusal.empty()) {
            EXPECT_NE(error.find(k.refusal), std::string::npos) << error;
            EXPECT_NE(error.find("HOUSECTL_COM1"), std::string::npos) << error;
        } else {
            EXPECT_TRUE(line->write("Alarm Condition.\r\n"));
        }
    }
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "root's\nAlarm Condition.\r\n") << "only the simulated house's line writes to a file";
    std::filesystem::remove_all(dir);
}

TEST(Printer, PrintsLinesToACharacterDeviceOnlyAndFailsWithoutOne) {
    Cable paper(false);
    {
        ScopedEnv printer("HOUSECTL_PRINTER", paper.path());
        auto p = posix::make_printer();
        EXPECT_TRUE(p->print("first line\r\n"));
        EXPECT_TRUE(p->print("second line\r\n"));
    }
    EXPECT_EQ(paper.received(25), "first line\r\nsecond line\r\n");
    char dir_template[] = "/tmp/housectl-printer-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template, file = dir + "/file", link = dir + "/lp0";
    std::ofstream(file).close();
    ASSERT_EQ(::symlink(paper.path().c_str(), link.c_str()), 0);
    // A printer that is not there is never created as a file; a file or a
    // link is not printed to.
    for (const std::string& path : {dir + "/absent", file, link}) {
        SCOPED_TRACE(path);
        ScopedEnv printer("HOUSECTL_PRINTER", path);
        EXPECT_FALSE(posix::make_printer()->print("lost\r\n"));
    }
    EXPECT_NE(access((dir + "/absent").c_str(), F_OK), 0);
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_TRUE(paper.quiet()) << "printed through the link";
    std::filesystem::remove_all(dir);
}

// Everything a terminal's master side has to read, until it stays quiet.
std::string drain(int master) {
    std::string got;
    char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) return got;
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) return got;
        got.append(buf, static_cast<size_t>(n));
    }
}

// A pseudo-terminal pair: the program's side (slave) and the terminal's.
void open_terminal(int& master, int& slave) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
}

TEST(TerminalConsole, AStalledTerminalHasOneFrameWaitingThenGetsWhatChangedSince) {
    int master = -1, slave = -1;
    ASSERT_NO_FATAL_FAILURE(open_terminal(master, slave));
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &ws);
    {
        posix::Terminal terminal(slave, slave);
        ASSERT_TRUE(terminal.enter());
        auto console = posix::make_console(terminal, "housectl");
        PageImage pages[2];
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < Page_bytes; i += 2) {
                pages[p][i] = p ? '%' : '#';
                pages[p][i + 1] = 7;
            }
        // Nobody reads: every page is new in full, until the terminal takes
        // no more and one frame is left waiting.
        int frames = 0;
        while (terminal.flush() != posix::Terminal::Sent::pending && frames < 1000)
            console->present(pages[frames++ % 2]);
        ASSERT_LT(frames, 1000);
        // Presenting never waits for it, and is not on view meanwhile.
        for (int i = 0; i < 50; ++i) console->present(pages[i % 2]);
        EXPECT_FALSE(console->page_on_view());
        std::string shown = drain(master);
        // Caught up: the rest of the waiting frame, whole, then what changed
        // since; the page is on view, however much it took to get there.
        console->present(pages[0]);
        EXPECT_TRUE(console->page_on_view());
        shown += drain(master);
        model::Terminal screen;
        screen.feed(shown);
        EXPECT_EQ(screen.differences(pages[0]), "");
    }
    ::close(slave);
    ::close(master);
}

// The keyboard looks at the terminal once after each wait, not at every
// step of a cycle: once it has found nothing it says so until time passes,
// and a key typed meanwhile is there at the next look.
TEST(TerminalKeyboard, LooksAgainOnlyAfterAWaitAndMissesNothing) {
    int master = -1, slave = -1;
    ASSERT_NO_FATAL_FAILURE(open_terminal(master, slave));
    {
        posix::Terminal terminal(slave, slave);
        ASSERT_TRUE(terminal.enter());
        auto keyboard = posix::make_keyboard(terminal);
        KeyPress key;
        EXPECT_TRUE(keyboard->may_have_keys());
        EXPECT_FALSE(keyboard->poll(key));
        EXPECT_FALSE(keyboard->may_have_keys());

        ASSERT_EQ(::write(master, "a\x1b[21~", 6), 6);
        pollfd p{slave, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
        EXPECT_FALSE(keyboard->may_have_keys());  // no look without a wait
        keyboard->time_passed();
        ASSERT_TRUE(keyboard->may_have_keys());
        ASSERT_TRUE(keyboard->poll(key));
        EXPECT_EQ(key.kind, KeyKind::Char);
        EXPECT_EQ(key.code, 'a');
        EXPECT_TRUE(keyboard->may_have_keys());  // the F10 behind it is still to come
        ASSERT_TRUE(keyboard->poll(key));
        EXPECT_EQ(key.kind, KeyKind::Function);
        EXPECT_EQ(key.code, 10);
        EXPECT_FALSE(keyboard->poll(key));
        EXPECT_FALSE(keyboard->may_have_keys());

        // A lone ESC keeps it looking until the escape time has run out.
        ASSERT_EQ(::write(master, "\x1b", 1), 1);
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
        keyboard->time_passed();
        EXPECT_FALSE(keyboard->poll(key));
        EXPECT_TRUE(keyboard->may_have_keys());
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ASSERT_TRUE(keyboard->poll(key));
        EXPECT_EQ(key.code, 27);
    }
    ::close(slave);
    ::close(master);
}

// A wait of the clock that watches the terminal to its end with nothing
// coming spares the keyboard its look; a key that comes during a wait, or
// after it, is read after that wait or the next, which it ends early.
TEST(TerminalKeyboard, AfterAQuietWaitLooksNoMoreAndMissesNothing) {
    int master = -1, slave = -1;
    ASSERT_NO_FATAL_FAILURE(open_terminal(master, slave));
    {
        posix::Terminal terminal(slave, slave);
        ASSERT_TRUE(terminal.enter());
        auto keyboard = posix::make_keyboard(terminal);
        auto clock = posix::make_clock(terminal.input_fd());
        KeyPress key;
        EXPECT_FALSE(keyboard->poll(key));

        EXPECT_EQ(clock->wait_tick_changes(clock->ticks(), 2), 2);
        keyboard->time_passed();
        EXPECT_FALSE(keyboard->poll(key));
        EXPECT_FALSE(keyboard->may_have_keys());

        // Typed after the quiet wait: the next wait ends at once for it.
        ASSERT_EQ(::write(master, "a", 1), 1);
        EXPECT_LT(clock->wait_tick_changes(clock->ticks(), 18), 18);
        keyboard->time_passed();
        ASSERT_TRUE(keyboard->poll(key));
        EXPECT_EQ(key.code, 'a');

        // Typed during a wait.
        std::thread typist([master] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            (void)!::write(master, "b", 1);
        });
        EXPECT_LT(clock->wait_tick_changes(clock->ticks(), 36), 36);
        typist.join();
        keyboard->time_passed();
        ASSERT_TRUE(keyboard->poll(key));
        EXPECT_EQ(key.code, 'b');
    }
    ::close(slave);
    ::close(master);
}

TEST(WallClock, ReadsLocalTimeAndCountsTicksFromMidnight) {
    auto clock = posix::make_clock();
    std::time_t before = std::time(nullptr);
    ClockReading r = clock->now();
    uint32_t ticks = clock->ticks();
    std::tm tm{};
    localtime_r(&before, &tm);
    if (tm.tm_hour == 23 && tm.tm_min == 59) GTEST_SKIP() << "too close to midnight";

    EXPECT_EQ(r.year, tm.tm_year + 1900);
    EXPECT_EQ(r.month, tm.tm_mon + 1);
    EXPECT_EQ(r.day, tm.tm_mday);
    double expected = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
    EXPECT_NEAR(r.seconds, expected, 2.0);
    EXPECT_EQ(static_cast<int>(r.seconds), r.hour * 3600 + r.minute * 60 + r.second);
    EXPECT_NEAR(ticks, r.seconds * Ticks_per_second, 40.0);
}

TEST(WallClock, WaitEndsWhenTheCounterDiffers) {
    auto clock = posix::make_clock();
    uint32_t start = clock->ticks();
    clock->wait_tick_change(start);
    EXPECT_NE(clock->ticks(), start);
    // A counter far from the one given (the clock was set) is a change too.
    clock->wait_tick_change(start + 100000);
}

TEST(WallClock, InputEndsALongWaitAtTheNextChange) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    auto clock = posix::make_clock(input[0]);
    // Nothing comes: the wait takes all its changes.
    uint32_t start = clock->ticks();
    EXPECT_EQ(clock->wait_tick_changes(start, 2), 2);
    EXPECT_NE(clock->ticks(), start);

    // A key after a moment ends a wait of ten seconds at the change after it.
    std::thread typist([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(write(input[1], "x", 1), 1);
    });
    auto began = std::chrono::steady_clock::now();
    int passed = clock->wait_tick_changes(clock->ticks(), 182);
    auto took = std::chrono::steady_clock::now() - began;
    typist.join();
    EXPECT_GE(passed, 1);
    EXPECT_LT(passed, 91);
    EXPECT_LT(took, std::chrono::seconds(5));
    close(input[0]);
    close(input[1]);
}

TEST(WallClock, TerminationSignalEndsTheWaitWithShutdown) {
    EXPECT_EXIT(
        {
            posix::install_signal_handlers();
            auto clock = posix::make_clock();
            std::raise(SIGTERM);
            try {
                for (;;) clock->wait_tick_change(clock->ticks());
            } catch (const Shutdown&) {
                std::_Exit(7);
            }
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
