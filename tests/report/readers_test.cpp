// The readers of HOUSE.LOG and TEMP.LOG: every line form the controller
// writes, the lines it never writes, and the controller's own files.
#include <gtest/gtest.h>

#include <algorithm>

#include "report/house_log.h"
#include "report/temp_log.h"
#include "report_support.h"
#include "support/workdir.h"

namespace {

using namespace report_test;

// A line is the time, two blanks, the optional fields, the date, four blanks and the text. Numbers
// in brackets have a place for the sign and a blank after them, so 12 is "[ 12 ]" and -5 is "[-5
// ]"; they come back without the blanks. The text is kept byte for byte: a blank at its end stays,
// and so do bytes above 0x7F.
TEST(HouseLogReader, ReadsEveryLineFormTheControllerWrites) {
    const struct Case {
        const char* line;
        const char* time;
        LogDate date;
        // Empty means that the line has no such field; a field holding 0 gives "0". Ticks and
        // random both stay text, so ".5" and "1.234568E+07" come back as they were written.
        const char* ticks;
        const char* random;
        const char* text;
    } cases[] = {
        {"20:01:24  03-15-2025    Bell activated.", "20:01:24", {3, 15, 2025}, "", "", "Bell activated."},
        {"00:00:00  12-31-1999    System reset.", "00:00:00", {12, 31, 1999}, "", "", "System reset."},
        {"23:59:59  02-29-2024    Kitchen Door unlocked. ",
         "23:59:59",
         {2, 29, 2024},
         "",
         "",
         "Kitchen Door unlocked. "},
        {"10:00:00  03-15-2025    New alarm log file started.",
         "10:00:00",
         {3, 15, 2025},
         "",
         "",
         "New alarm log file started."},
        {"12:00:14  03-15-2025    12:00 Xmas lights on", "12:00:14", {3, 15, 2025}, "", "", "12:00 Xmas lights on"},
        {"07:15:00  [ 12 ]   03-15-2025    Living room light on.",
         "07:15:00",
         {3, 15, 2025},
         "",
         "12",
         "Living room light on."},
        {"07:15:00  [-5 ]   03-15-2025    Kitchen light off.",
         "07:15:00",
         {3, 15, 2025},
         "",
         "-5",
         "Kitchen light off."},
        {"07:15:00  ( 1234 )  [ 0 ]   03-15-2025    System OK", "07:15:00", {3, 15, 2025}, "1234", "0", "System OK"},
        {"07:15:00  ( .5 )  [-32768 ]   03-15-2025    x", "07:15:00", {3, 15, 2025}, ".5", "-32768", "x"},
        {"07:15:00  ( 1.234568E+07 )  [ 3 ]   03-15-2025    x", "07:15:00", {3, 15, 2025}, "1.234568E+07", "3", "x"},
        {"07:15:00  03-15-2025    Caf\x82 \xDB", "07:15:00", {3, 15, 2025}, "", "", "Caf\x82 \xDB"},
    };
    for (const Case& k : cases) {
        HouseEvent e;
        std::string what;
        ASSERT_TRUE(parse_house_line(k.line, e, what)) << k.line << ": " << what;
        EXPECT_EQ(time_text(e.seconds), k.time) << k.line;
        EXPECT_EQ(e.date, k.date) << k.line;
        EXPECT_EQ(e.ticks, k.ticks) << k.line;
        EXPECT_EQ(e.random, k.random) << k.line;
        EXPECT_EQ(e.text, k.text) << k.line;
    }
}

TEST(HouseLogReader, NamesWhatIsWrongWithALine) {
    const struct Case {
        // A std::string, because the last case ends in three zero bytes and a const char* would
        // stop before them. Its length is given as 31: 24 bytes up to the text, 4 for "Bell" and
        // the 3 zeros.
        std::string line;
        const char* what;
    } cases[] = {
        {"", "empty line"},
        {"2:01:24  03-15-2025    x", "no time"},
        {"24:00:00  03-15-2025    x", "no time"},
        {"20:61:24  03-15-2025    x", "no time"},
        {"20:01:24 03-15-2025    x", "two blanks"},
        {"20:01:24  02-30-2025    x", "no date"},
        {"20:01:24  03-15-25    x", "no date"},
        {"20:01:24  03-15-20", "no date"},
        {"20:01:24  03-15-2025   x", "four blanks"},
        {"20:01:24  [12]   03-15-2025    x", "bad random field"},
        {"20:01:24  [ 12 ]  03-15-2025    x", "bad random field"},
        {"20:01:24  [ 1.5 ]   03-15-2025    x", "not a whole number"},
        {"20:01:24  ( 12 )  03-15-2025    x", "ticks field without the random field"},
        {"20:01:24  ( 12 ) [ 1 ]   03-15-2025    x", "bad ticks field"},
        {std::string("20:01:24  03-15-2025    Bell\0\0\0", 31), "control byte"},
    };
    for (const Case& k : cases) {
        HouseEvent e;
        std::string what;
        EXPECT_FALSE(parse_house_line(k.line, e, what)) << k.line;
        EXPECT_NE(what.find(k.what), std::string::npos) << k.line << " gave: " << what;
    }
}

TEST(HouseLogReader, ReportsBadLinesByNumberAndKeepsTheRest) {
    HouseLog log = read_house_log(
        "20:00:00  03-15-2025    System reset.\r\n"
        "garbage\r\n"
        "20:00:05  03-15-2025    Kitchen Door UNLOCKED.\n"
        "\r\n"
        "20:00:15  03-15-2025    Kitchen Door locked.\r\n"
        "20:01:20  03-15-2025    Downstairs do");
    ASSERT_EQ(log.events.size(), 4u);
    EXPECT_EQ(log.events[0].line, 1);
    EXPECT_EQ(log.events[1].line, 3);
    EXPECT_EQ(log.events[2].line, 5);
    EXPECT_EQ(log.events[3].text, "Downstairs do");
    ASSERT_EQ(log.problems.count, 4);
    const struct {
        long line;
        const char* what;
    } expected[] = {{2, "no time"}, {3, "carriage return"}, {4, "empty line"}, {6, "cut short"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log.problems.first[i].line, expected[i].line);
        EXPECT_NE(log.problems.first[i].what.find(expected[i].what), std::string::npos) << log.problems.first[i].what;
    }
}

// 0x1A is the byte DOS programs put at the end of a text file. Standing alone after the last line
// ending, it is neither an event nor a line cut short.
TEST(HouseLogReader, AnEndOfFileByteEndsTheFileQuietly) {
    HouseLog log = read_house_log("20:00:00  03-15-2025    System reset.\r\n\x1A");
    EXPECT_EQ(log.events.size(), 1u);
    EXPECT_TRUE(log.problems.empty());
    EXPECT_TRUE(read_house_log("").events.empty());
}

TEST(HouseLogReader, ReadsTheControllersOwnAlarmNight) {
    WorkDir dir;
    ASSERT_TRUE(rehearse_alarm_night());
    HouseLog log = read_house_log(whole_file("house.log"));
    for (const LineProblem& p : log.problems.first) ADD_FAILURE() << "line " << p.line << ": " << p.what;
    std::vector<std::string> texts;
    for (const HouseEvent& e : log.events) texts.push_back(e.text);
    // The night as it is told: disarmed and armed, the break-in, the
    // stages, the reset and the daily line.
    const char* story[] = {
        "Kitchen Door UNLOCKED.",  "Kitchen Door locked.",   "Downstairs door/window OPEN.", "Bell activated.",
        "Bell + Horn1 activated.", "MOTION in living room.", "Aux alarm activated.",         "System reset."};
    size_t at = 0;
    for (const char* line : story) {
        // Each search starts where the last one stopped, so the story's lines must come in this
        // order while other lines may lie between them. The position stays on the line found,
        // which is enough because no two lines of the story are the same.
        auto it = std::find(texts.begin() + at, texts.end(), line);
        ASSERT_NE(it, texts.end()) << line;
        at = it - texts.begin();
    }
    EXPECT_EQ(log.events.front().date, (LogDate{3, 15, 2025}));
    EXPECT_TRUE(std::any_of(log.events.begin(), log.events.end(), [](const HouseEvent& e) {
        return e.date == LogDate{3, 16, 2025} && e.text == "System OK";
    })) << "the night's daily line, dated the next day";
    // Counts the lines with a random field: with ticks true those that have a ticks field too,
    // with ticks false those that have none.
    auto with_fields = [&](bool ticks) {
        return std::count_if(log.events.begin(), log.events.end(),
                             [&](const HouseEvent& e) { return !e.random.empty() && e.ticks.empty() != ticks; });
    };
    EXPECT_GE(with_fields(false), 2) << "log lights: the simulate I/O toggles";
    EXPECT_GE(with_fields(true), 2) << "log lights and auto test";
}

// A week of hourly records is 7 * 24 = 168, and the seventh day from 03-15 is 03-21. The four
// values of each set run from the basement up to the 2nd floor and then outside, so -3 and -2 are
// the outside readings.
TEST(TempLogReader, ReadsAWeekInTheControllersForm) {
    TempLog log = read_temp_log(temp_log_week());
    for (const LineProblem& p : log.problems.first) ADD_FAILURE() << "line " << p.line << ": " << p.what;
    ASSERT_EQ(log.records.size(), 168u);
    const TempRecord& first = log.records.front();
    EXPECT_EQ(first.line, 2);  // after the heading
    EXPECT_EQ(time_text(first.seconds), "00:00:02");
    EXPECT_EQ(first.date, (LogDate{3, 15, 2025}));
    EXPECT_EQ(first.therm, (std::array<int, 4>{55, 68, 70, -3}));
    EXPECT_EQ(first.lm335, (std::array<int, 4>{54, 67, 70, -2}));
    EXPECT_EQ(log.records.back().date, (LogDate{3, 21, 2025}));
}

TEST(TempLogReader, NamesWhatIsWrongWithALine) {
    const std::string good = "\"13:00:02\",\"03-15-2025\",\"therm\",55,68,70,35,\"LM335\",54,67,71,36";
    // Changes the first place where the old text stands, in a copy of the good line. That text has
    // to occur there, or replace throws on npos. ",36" fits only the last field, as the thermistor
    // outside reads 35.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string line = good;
        return line.replace(line.find(from), from.size(), to);
    };
    const struct Case {
        std::string line;
        const char* what;
    } cases[] = {
        {"", "empty line"},
        {good.substr(0, good.size() - 3), "expected 12 fields, found 11"},
        {good + ",1", "expected 12 fields, found 13"},
        {with("\"13:00:02\"", "13:00:02"), "field 1"},
        {with("13:00:02", "25:00:02"), "field 1"},
        {with("03-15-2025", "13-01-2025"), "field 2"},
        {with("therm", "Therm"), "field 3"},
        {with("LM335", "LM35"), "field 8"},
        {with(",55,", ", 55,"), "field 4 (therm basement) is not a whole number"},
        {with(",36", ",3.5"), "field 12 (LM335 outside)"},
        {with(",36", ",99999"), "field 12"},
        {with(",36", ",-"), "field 12"},
        {with("\"LM335\"", "\"LM335"), "quote is not closed"},
    };
    for (const Case& k : cases) {
        TempLog log = read_temp_log(k.line + "\r\n");
        EXPECT_TRUE(log.records.empty()) << k.line;
        ASSERT_EQ(log.problems.count, 1) << k.line;
        EXPECT_EQ(log.problems.first[0].line, 1);
        EXPECT_NE(log.problems.first[0].what.find(k.what), std::string::npos)
            << k.line << " gave: " << log.problems.first[0].what;
    }
    TempLog mixed = read_temp_log(good + "\r\n" + "\"13:00\r\n" + with(",36", ",-36") + "\r\n");
    ASSERT_EQ(mixed.records.size(), 2u);
    EXPECT_EQ(mixed.records[1].lm335[3], -36);
    ASSERT_EQ(mixed.problems.count, 1);
    EXPECT_EQ(mixed.problems.first[0].line, 2);
}

}  // namespace

namespace {

TEST(LineReader, PiecesLongLinesAndCountsOfBadLines) {
    // Fed a byte at a time, a line is the same line; a line longer than the
    // longest kept is cut and named once; every bad line is counted and the
    // first few kept. Each line knows where it lies in the bytes, a cut one
    // too.
    HouseLog log;
    std::vector<std::pair<long long, long long>> at;
    // The reader is given the same problem list that take_house_line fills through log, so one
    // count covers both. The offsets are asked for inside the callback, while they speak of the
    // line just handed over.
    LineReader reader(log.problems, [&](long n, std::string_view line) {
        take_house_line(log, n, line);
        at.push_back({reader.line_start(), reader.line_end()});
    });
    // Each piece is a view of ch, which changes on the next turn, so the reader has to copy what
    // it needs to keep.
    for (char ch : std::string("20:00:00  03-15-2025    System reset.\r\n")) reader.feed(std::string_view(&ch, 1));
    reader.feed("20:00:01  03-15-2025    " + std::string(5000, 'x') + "\r\n");
    for (int i = 0; i < 1000; ++i) reader.feed("bad\r\n");
    reader.feed("20:00:02  03-15-2025    Kitchen Door locked.\r\n\x1A");
    reader.finish();
    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[0].text, "System reset.");
    // The cut keeps the first 1024 bytes of the line; the time, date and blanks take 8 + 2 + 10 +
    // 4 = 24 of them, which leaves 1000 of the 5000 x.
    EXPECT_EQ(log.events[1].text, std::string(Longest_line - 24, 'x'));
    EXPECT_EQ(log.events[2].line, 1003);
    // The 1000 bad lines and the long one, which is counted although its event is kept.
    EXPECT_EQ(log.problems.count, 1001);
    ASSERT_EQ(log.problems.first.size(), LineProblems::Kept);
    EXPECT_EQ(log.problems.first[0].line, 2);
    EXPECT_NE(log.problems.first[0].what.find("longer than 1024 bytes"), std::string::npos);
    EXPECT_EQ(log.problems.first[1].line, 3);
    ASSERT_EQ(at.size(), 1003u);
    EXPECT_EQ(at[0], (std::pair<long long, long long>{0, 39}));
    EXPECT_EQ(at[1], (std::pair<long long, long long>{39, 39 + 5026}));
    EXPECT_EQ(at[2], (std::pair<long long, long long>{5065, 5070}));
    EXPECT_EQ(at[1002], (std::pair<long long, long long>{5065 + 5000, 5065 + 5000 + 46}));

    // A reader that starts within a file numbers its lines as the file does.
    HouseLog later;
    // The last argument is the number given to the first line fed; without it, as above, the count
    // starts at 1.
    LineReader from_line_7(
        later.problems, [&](long n, std::string_view line) { take_house_line(later, n, line); }, 7);
    from_line_7.feed("20:00:00  03-15-2025    System reset.\r\n");
    from_line_7.finish();
    ASSERT_EQ(later.events.size(), 1u);
    EXPECT_EQ(later.events[0].line, 7);
    EXPECT_EQ(grouped(5000000), "5,000,000");
    EXPECT_EQ(grouped(999), "999");
}

}  // namespace
