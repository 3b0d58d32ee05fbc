// The archive: the lock deletes the snapshots, as ever, but keeps a copy of
// an alarm's snapshots first, in a folder of archive/ named by the moment
// of its first snapshot; the newest 100 alarms are kept.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include "support/house_fixture.h"

namespace {

namespace fs = std::filesystem;

// The files of a folder, by name, with their bytes.
std::map<std::string, std::string> files_of(const std::string& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file()) out[e.path().filename().string()] = whole_file(e.path().string());
    return out;
}

// The folders of archive/, sorted.
std::vector<std::string> archive_folders() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("archive", ec))
        if (e.is_directory() && !e.is_symlink()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// "2025-03-03_10-00-11" for a HOUSE.LOG line "10:00:11  03-03-2025    ...".
std::string folder_of_line(const std::string& line) {
    return line.substr(16, 4) + "-" + line.substr(10, 2) + "-" + line.substr(13, 2) + "_" + line.substr(0, 2) + "-" +
           line.substr(3, 2) + "-" + line.substr(6, 2);
}

class Archive : public HouseTest {
protected:
    // The house armed: a window opens at 10 s and closes at 20 s; the alarm
    // resets itself; the owner comes home at 400 s and locks again on
    // leaving at 440 s. `before_lock` holds the snapshots just before.
    void night() {
        house.at(10, [](sim::House& h) { h.set_sensors(255 & ~2); });
        house.at(20, [](sim::House& h) { h.set_sensors(255); });
        house.at(400, [](sim::House& h) { h.set_sensors(254); });
        house.at(439, [this](sim::House&) {
            before_lock = files_of(".");
            std::erase_if(before_lock, [](const auto& f) { return f.first.rfind("menu", 0) != 0; });
            mtime = fs::last_write_time("menu0.log");
        });
        house.at(440, [](sim::House& h) { h.set_sensors(255); });
        house.run(445);
    }
    std::map<std::string, std::string> before_lock;
    fs::file_time_type mtime;
};

TEST_F(Archive, TheLockKeepsACopyOfTheAlarmsSnapshotsAndStillDeletesThem) {
    night();
    EXPECT_TRUE(menu_files().empty());
    ASSERT_EQ(before_lock.size(), 2u);
    std::vector<std::string> log = log_lines();
    auto opened =
        std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.find("OPEN.") != std::string::npos; });
    ASSERT_NE(opened, log.end());
    ASSERT_EQ(archive_folders(), (std::vector<std::string>{folder_of_line(*opened)}));
    const std::string folder = "archive/" + archive_folders()[0];
    // As they were before the lock: its own snapshot, menu0.log after the
    // welcome, is not among them.
    EXPECT_TRUE(files_of(folder) == before_lock);
    EXPECT_EQ(fs::last_write_time(folder + "/menu0.log"), mtime);
    EXPECT_EQ(c.log.Archive_flag, 0);

    // Nothing else of the night changes: the same house without an archive
    // (archive/ is a file there) logs the same lines and sends the same.
    std::string kept_log = file("house.log");
    std::vector<std::string> sent = house.lines("");
    {
        WorkDir other;
        write_file("archive", "");
        sim::House again{2025, 3, 3, Start};
        again.at(10, [](sim::House& h) { h.set_sensors(255 & ~2); });
        again.at(20, [](sim::House& h) { h.set_sensors(255); });
        again.at(400, [](sim::House& h) { h.set_sensors(254); });
        again.at(440, [](sim::House& h) { h.set_sensors(255); });
        again.run(445);
        EXPECT_EQ(file("house.log"), kept_log);
        EXPECT_EQ(again.lines(""), sent);
        EXPECT_TRUE(menu_files().empty());
        EXPECT_EQ(file("archive"), "");
    }
}

TEST_F(Archive, ALockWithoutAnAlarmSinceTheLastKeepsNothing) {
    // The first lock after the start keeps what the start found, named by
    // its own moment: snapshots left by a controller that stopped (a power
    // cut in an alarm) may hold one.
    house.at(10, [](sim::House& h) { h.set_sensors(254); });
    house.at(40, [](sim::House& h) { h.set_sensors(255); });
    house.at(60, [](sim::House& h) { h.set_sensors(254); });
    house.at(90, [](sim::House& h) { h.set_sensors(255); });
    house.run(95);
    std::vector<std::string> log = log_lines();
    auto locked = std::find_if(log.begin(), log.end(),
                               [](const std::string& l) { return l.find("locked.") != std::string::npos; });
    ASSERT_NE(locked, log.end());
    EXPECT_EQ(archive_folders(), (std::vector<std::string>{folder_of_line(*locked)}));
    EXPECT_TRUE(menu_files().empty());
}

TEST_F(Archive, TheNewestHundredAlarmsAreKeptAndNothingElseInItIsTouched) {
    fs::create_directories("archive/mine");
    write_file("archive/mine/notes.txt", "mine");
    write_file("archive/notes.txt", "mine");
    std::vector<std::string> old;
    for (int i = 0; i < 100; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "2024-01-01_00-%02d-%02d", i / 60, i % 60);
        old.push_back(name);
        fs::create_directory(std::string("archive/") + name);
        write_file(std::string("archive/") + name + "/menu0.log", "old");
    }
    night();
    // The oldest gone, the night's last; "mine" is no folder of the archive.
    std::vector<std::string> folders = archive_folders();
    ASSERT_EQ(folders.size(), 101u);
    EXPECT_EQ(std::vector<std::string>(folders.begin(), folders.begin() + 99),
              std::vector<std::string>(old.begin() + 1, old.end()));
    EXPECT_EQ(folders[99].substr(0, 11), "2025-03-03_");
    EXPECT_TRUE(files_of("archive/" + folders[99]) == before_lock);
    EXPECT_EQ(folders[100], "mine");
    EXPECT_EQ(file("archive/mine/notes.txt"), "mine");
    EXPECT_EQ(file("archive/notes.txt"), "mine");
}

TEST_F(Archive, ADiskThatCannotTakeTheCopyStillDeletesAsEver) {
    const struct Case {
        const char* what;
        sim::DiskState state;
        bool deleted;
    } cases[] = {
        {"full", sim::DiskState::full, true},
        {"read-only", sim::DiskState::readonly, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WorkDir here;
        sim::House h{2025, 3, 3, Start};
        h.at(10, [](sim::House& x) { x.set_sensors(255 & ~2); });
        h.at(20, [](sim::House& x) { x.set_sensors(255); });
        h.at(400, [](sim::House& x) { x.set_sensors(254); });
        h.at(439, [&](sim::House& x) { x.disk.set_state(k.state); });
        h.at(440, [](sim::House& x) { x.set_sensors(255); });
        bool deleted = false;
        int16_t flag = -1;
        h.at(450, [&](sim::House& x) {
            deleted = menu_files().empty();
            flag = x.controller.log.Archive_flag;
            x.disk.set_state(sim::DiskState::ok);
            x.set_sensors(255 & ~4);  // an upstairs window: logged as ever
        });
        h.run(455);
        EXPECT_EQ(deleted, k.deleted);
        EXPECT_TRUE(archive_folders().empty());
        EXPECT_TRUE(has_line_ending(log_lines(), "Upstairs window OPEN."));
        const std::string said =
            std::string("archive: ") + (k.deleted ? "full" : "not writable") + ", an alarm's snapshots are not kept";
        EXPECT_EQ(std::count_if(h.system_log.lines.begin(), h.system_log.lines.end(),
                                [&](const auto& l) { return l.text == said && l.severity == LogSeverity::error; }),
                  1);
        // Snapshots the disk kept are still an alarm's: the next lock keeps them.
        EXPECT_EQ(flag, k.deleted ? 0 : 1);
    }
}

TEST_F(Archive, NoLinkIsFollowedAndOnlyTheDirectorysOwnSnapshotsAreCopied) {
    const struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"archive/ a link to a folder", [] { fs::create_directory_symlink("elsewhere", "archive"); }},
        {"a snapshot a link", [] { fs::create_symlink("elsewhere/secret", "menu7.log"); }},
        {"a snapshot with a second name", [] { ASSERT_EQ(::link("elsewhere/secret", "menu8.log"), 0); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WorkDir here;
        fs::create_directory("elsewhere");
        write_file("elsewhere/secret", "not a snapshot");
        k.make();
        sim::House h{2025, 3, 3, Start};
        h.at(10, [](sim::House& x) { x.set_sensors(255 & ~2); });
        h.at(440, [](sim::House& x) { x.set_sensors(254); });
        h.at(445, [](sim::House& x) { x.set_sensors(255); });
        h.run(450);
        EXPECT_EQ(files_of("elsewhere"), (std::map<std::string, std::string>{{"secret", "not a snapshot"}}));
        for (const std::string& folder : archive_folders())
            for (const auto& [name, bytes] : files_of("archive/" + folder)) {
                EXPECT_EQ(bytes.size(), 4008u) << name;
                EXPECT_TRUE(name == "menu0.log" || name == "menu1.log") << name;
            }
        EXPECT_FALSE(fs::exists("menu0.log"));
    }
}

}  // namespace
