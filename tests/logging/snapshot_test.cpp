// MENU<n>.LOG: the status page as a memory image.
#include <sys/stat.h>
#include <unistd.h>

#include "support/house_fixture.h"

namespace {

class Snapshot : public HouseTest {
protected:
    static uint8_t image_char(const std::string& bytes, int row, int col) {
        return static_cast<uint8_t>(bytes[7 + static_cast<size_t>(((row - 1) * 80 + (col - 1)) * 2)]);
    }
    static uint8_t image_attr(const std::string& bytes, int row, int col) {
        return static_cast<uint8_t>(bytes[8 + static_cast<size_t>(((row - 1) * 80 + (col - 1)) * 2)]);
    }
};

TEST_F(Snapshot, ImageOfTheStatusPageAtTheChange) {
    house.set_sensors(254);
    house.at(5, [](sim::House& h) { h.set_sensors(190); });  // kitchen motion, door unlocked
    house.run(8);

    std::string bytes = file("menu0.log");
    ASSERT_EQ(bytes.size(), 4008u);
    EXPECT_EQ(bytes.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
    EXPECT_EQ(bytes.back(), '\x1A');

    // This cycle's status lines...
    EXPECT_EQ(image_char(bytes, 11, 40), 'M');
    EXPECT_EQ(image_attr(bytes, 11, 40), 140);
    EXPECT_EQ(image_char(bytes, 5, 40), 'K');
    EXPECT_EQ(image_attr(bytes, 5, 40), 12);
    EXPECT_EQ(image_char(bytes, 6, 40), 'D');
    EXPECT_EQ(image_attr(bytes, 6, 40), 10);
    // ...but the change line of the event before.
    std::string xor_line;
    for (int col = 40; col < 49; ++col) xor_line += static_cast<char>(image_char(bytes, 15, col));
    EXPECT_EQ(xor_line, "XOR bit 1");
    EXPECT_EQ(text_at(15, 40, 15), "XOR bit 1000000");
    // Cells the later cycles did not touch are the page's own.
    EXPECT_EQ(bytes.substr(7, 160), std::string(reinterpret_cast<const char*>(c.screen.pages[0].data()), 160))
        << "row 1";
}

TEST_F(Snapshot, EachAlarmedEventGetsItsOwnNumber) {
    // Locked: each motion is an alarmed event, saved under the number it
    // then advances; the last number takes every later snapshot.
    house.at(4, [](sim::House& h) { h.set_sensors(255 & ~64); });
    house.at(7, [](sim::House& h) { h.set_sensors(255 & ~64 & ~16); });
    house.at(10, [](sim::House& h) { h.set_sensors(255); });
    house.run(13);

    ASSERT_EQ(menu_files(), (std::vector<std::string>{"menu0.log", "menu1.log", "menu2.log"}));
    std::string first = file("menu0.log"), second = file("menu1.log"), quiet = file("menu2.log");
    ASSERT_EQ(first.size(), 4008u);
    ASSERT_EQ(second.size(), 4008u);
    ASSERT_EQ(quiet.size(), 4008u);
    EXPECT_EQ(image_char(first, 11, 40), 'M');
    EXPECT_EQ(image_char(first, 9, 40), 'C');
    EXPECT_EQ(image_char(second, 9, 40), 'M');
    EXPECT_EQ(image_char(quiet, 11, 40), 'C');
    EXPECT_EQ(image_char(quiet, 9, 40), 'C');
    EXPECT_EQ(c.board.Alarmed_sensor_events, 2);
}

TEST_F(Snapshot, TheTemporaryFileIsAlwaysANewOne) {
    // Whatever stands at the temporary name is put aside, never opened:
    // a FIFO would hang the write, a link would carry it to another file.
    struct Case {
        const char* what;
        void (*make)();
    };
    const Case cases[] = {
        {"a FIFO", [] { ASSERT_EQ(::mkfifo(".menu0.log.tmp", 0644), 0); }},
        {"a hard link", [] { ASSERT_EQ(::link("elsewhere/kept", ".menu0.log.tmp"), 0); }},
        {"a symbolic link", [] { std::filesystem::create_symlink("elsewhere/kept", ".menu0.log.tmp"); }},
        {"a stale file", [] { write_file(".menu0.log.tmp", "left over"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::filesystem::remove_all("elsewhere");
        std::filesystem::remove(".menu0.log.tmp");
        std::filesystem::create_directory("elsewhere");
        write_file("elsewhere/kept", "not a snapshot");
        k.make();
        sim::House h(2025, 3, 3, Start);
        h.run(3);
        EXPECT_EQ(file("menu0.log").size(), 4008u);
        EXPECT_EQ(file("elsewhere/kept"), "not a snapshot");
        EXPECT_FALSE(exists(".menu0.log.tmp"));
        std::filesystem::remove("menu0.log");
    }
}

}  // namespace
