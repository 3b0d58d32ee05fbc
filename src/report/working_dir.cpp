// Finding and reading what the controller left in its working directory.
// Only regular files are read, each opened once, without following a link
// and without waiting on it, and no more of any file than the page can use.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "page/menu_file.h"
#include "report/report.h"
#include "vocabulary/alarm_record.h"

namespace {

// The most of a log that is read: its newest part.
constexpr off_t Longest_log = off_t{256} << 20;
// The most snapshots shown of a folder; the controller numbers them from 0
// at each arming, so a real night has a handful.
constexpr size_t Most_snapshots = 100;
// The most folders of the archive read: as many as the controller keeps.
constexpr size_t Most_archived = 100;

std::string lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// "menu<n>.log" in any case: the number, or -1.
int snapshot_number(const std::string& lower_name) {
    if (lower_name.size() < 9 || lower_name.compare(0, 4, "menu") != 0 ||
        lower_name.compare(lower_name.size() - 4, 4, ".log") != 0)
        return -1;
    std::string digits = lower_name.substr(4, lower_name.size() - 8);
    if (digits.empty() || digits.size() > 5) return -1;
    for (char ch : digits)
        if (ch < '0' || ch > '9') return -1;
    return std::stoi(digits);
}

// A file of the directory opened for reading if it is a regular file of its
// own: no link is followed (a second name may be a file from anywhere), no
// FIFO or device waited on. -1 with the problem named (by `shown`, the
// name itself unless said).
int open_regular(int dir_fd, const std::string& name, struct stat& st, std::vector<std::string>& problems,
                 const std::string& shown = "") {
    const std::string& named = shown.empty() ? name : shown;
    int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno != ELOOP) {
        problems.push_back(named + ": cannot be read: " + std::strerror(errno));
        return -1;
    }
    bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && st.st_nlink == 1) return fd;
    if (fd >= 0) ::close(fd);
    problems.push_back(named +
                       (regular ? ": has another name (a hard link), skipped" : ": not a regular file, skipped"));
    return -1;
}

// The names of a folder's entries, or false when it cannot be listed.
bool entries_of(int dir_fd, std::vector<std::string>& names) {
    DIR* listing = ::fdopendir(::dup(dir_fd));
    if (!listing) return false;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    bool ok = errno == 0;
    ::closedir(listing);
    return ok;
}

// Reads `limit` bytes at most from `fd` into `take`, a piece at a time.
bool read_pieces(int fd, off_t limit, const std::function<void(std::string_view)>& take, std::string& why) {
    char buffer[1 << 16];
    while (limit > 0) {
        ssize_t n = ::read(fd, buffer, static_cast<size_t>(std::min<off_t>(limit, sizeof buffer)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        take(std::string_view(buffer, static_cast<size_t>(n)));
        limit -= n;
    }
    return true;
}

// A log line by line: the newest Longest_log bytes of a longer one, from
// the first line that starts in them. `take(number, line, from, to)` gets
// each line with the file offsets of its start and of the next line's. The
// file is left open in `fd`; false, with `fd` -1, when it cannot be read.
template <class Log, class Take>
bool read_log(int dir_fd, const std::string& name, Log& log, int& fd, Take take, std::vector<std::string>& problems) {
    struct stat st {};
    fd = open_regular(dir_fd, name, st, problems);
    if (fd < 0) return false;
    long long base = 0;  // the offset of the first byte fed to the reader
    bool skip_to_line = false;
    if (st.st_size > Longest_log) {
        base = st.st_size - Longest_log;
        if (::lseek(fd, base, SEEK_SET) < 0) {
            problems.push_back(name + ": cannot be read: " + std::strerror(errno));
            ::close(fd);
            fd = -1;
            return false;
        }
        skip_to_line = true;
        problems.push_back(name + ": " + grouped(st.st_size) + " bytes: only the last " + grouped(Longest_log) +
                           " are read, their lines counted from there");
    }
    LineReader reader(log.problems, [&](long number, std::string_view line) {
        take(log, number, line, base + reader.line_start(), base + reader.line_end());
    });
    std::string why;
    bool ok = read_pieces(
        fd, std::min<off_t>(st.st_size, Longest_log),
        [&](std::string_view piece) {
            if (skip_to_line) {
                size_t end = piece.find('\n');
                base += static_cast<long long>(end == std::string_view::npos ? piece.size() : end + 1);
                if (end == std::string_view::npos) return;
                piece.remove_prefix(end + 1);
                skip_to_line = false;
            }
            reader.feed(piece);
        },
        why);
    if (!ok) {
        problems.push_back(name + ": cannot be read: " + why);
        ::close(fd);
        fd = -1;
        return false;
    }
    reader.finish();
    return true;
}

// A log's line `number` dated `date` at the offsets from..to, in the index
// of where each month's lines lie.
void index_line(DirectoryLogs::Log& log, const LogDate& date, long number, long long from, long long to) {
    auto [at, added] = log.months.try_emplace(date.year * 12 + date.month - 1, DirectoryLogs::Span{from, to, number});
    DirectoryLogs::Span& span = at->second;
    if (added) return;
    if (from < span.from) span.from = from, span.first_line = number;
    span.to = std::max(span.to, to);
}

// While the record surveyed so far fits on one page its lines stay in
// `data`, so that the page of all of it needs no second reading; from the
// line that makes it longer, none.
void keep_while_one_page(ReportData& data, DirectoryLogs& logs) {
    if (logs.all_kept && data.survey.one_page()) return;
    if (logs.all_kept) {
        std::vector<HouseEvent>().swap(data.house.events);
        std::vector<TempRecord>().swap(data.temps.records);
        logs.all_kept = false;
    }
    data.house.events.clear();
    data.temps.records.clear();
}

// The lines of `log` in the months of the days first..last read again
// from its open file, each passed to `take` with its number. What cannot be
// read was said when the file was surveyed.
void reread(const DirectoryLogs::Log& log, long first, long last, const LineReader::Take& take) {
    long long from = -1, to = 0;
    long number = 1;
    for (const auto& [month, span] : log.months) {
        int year = month / 12, m = month % 12 + 1;
        long month_first = day_number({m, 1, year});
        long month_last = day_number(m == 12 ? LogDate{1, 1, year + 1} : LogDate{m + 1, 1, year}) - 1;
        if (month_last < first || month_first > last) continue;
        if (from < 0 || span.from < from) from = span.from, number = span.first_line;
        to = std::max(to, span.to);
    }
    if (log.fd < 0 || from < 0 || ::lseek(log.fd, from, SEEK_SET) < 0) return;
    LineProblems said_before;
    LineReader reader(said_before, take, number);
    std::string why;
    if (read_pieces(
            log.fd, to - from, [&](std::string_view piece) { reader.feed(piece); }, why))
        reader.finish();
}

void file_moment(const struct stat& st, Snapshot& shot) {
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    shot.seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    shot.date = {local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
}

// The snapshot `name` of the folder `dir_fd`, named `shown` on the page,
// into `into`.
void read_snapshot(int dir_fd, int number, const std::string& name, const std::string& shown,
                   std::vector<Snapshot>& into, std::vector<std::string>& problems) {
    struct stat st {};
    int fd = open_regular(dir_fd, name, st, problems, shown);
    if (fd < 0) return;
    std::string bytes, why;
    bool ok = read_pieces(
        fd, Menu_file_bytes, [&](std::string_view piece) { bytes.append(piece); }, why);
    ::close(fd);
    if (!ok) {
        problems.push_back(shown + ": cannot be read: " + why);
        return;
    }
    Snapshot shot;
    shot.number = number;
    shot.name = shown;
    blank_page(shot.page);
    if (!decode_menu_file(bytes, shot.page)) {
        problems.push_back(shown + ": not a screen image (no signature, or shorter than its header says)");
        return;
    }
    shot.clock_from_screen = screen_clock(shot.page, shot.seconds, shot.date);
    if (!shot.clock_from_screen) file_moment(st, shot);
    into.push_back(std::move(shot));
}

// The snapshots of one folder (the working directory, an archive's
// folder), by number, the first Most_snapshots of them.
void read_snapshots(int dir_fd, std::vector<std::pair<int, std::string>> menus, const std::string& folder,
                    std::vector<Snapshot>& into, std::vector<std::string>& problems) {
    std::sort(menus.begin(), menus.end());
    if (menus.size() > Most_snapshots) {
        problems.push_back(folder + "menu<n>.log: " + grouped(static_cast<long>(menus.size())) +
                           " snapshots, only the first " + std::to_string(Most_snapshots) + " are shown");
        menus.resize(Most_snapshots);
    }
    for (const auto& [number, name] : menus) read_snapshot(dir_fd, number, name, folder + name, into, problems);
}

// The archive's folders, one an alarm (archive/2025-03-15_21-30-00/), the
// newest Most_archived of them by name: their snapshots into
// data.archived. A link where the archive or one of its folders belongs is
// named and left out, as a file is.
void read_archive(int dir_fd, ReportData& data) {
    auto& problems = data.file_problems;
    int archive = ::openat(dir_fd, "archive", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (archive < 0) {
        if (errno == ELOOP || errno == ENOTDIR) problems.push_back("archive: not a folder, skipped");
        else if (errno != ENOENT) problems.push_back(std::string("archive: cannot be read: ") + std::strerror(errno));
        return;
    }
    std::vector<std::string> names, folders;
    if (!entries_of(archive, names))
        problems.push_back(std::string("archive: cannot be read: ") + std::strerror(errno));
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(archive, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) folders.push_back(name);
        else if (S_ISLNK(st.st_mode)) problems.push_back("archive/" + name + ": a link, not a folder, skipped");
    }
    std::sort(folders.begin(), folders.end());
    if (folders.size() > Most_archived) {
        problems.push_back("archive: " + grouped(static_cast<long>(folders.size())) + " folders, only the newest " +
                           std::to_string(Most_archived) + " are read");
        folders.erase(folders.begin(), folders.end() - Most_archived);
    }
    for (const std::string& folder : folders) {
        const std::string shown = "archive/" + folder + "/";
        int fd = ::openat(archive, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        std::vector<std::string> files;
        if (fd < 0 || !entries_of(fd, files)) {
            problems.push_back("archive/" + folder + ": cannot be read: " + std::strerror(errno));
            if (fd >= 0) ::close(fd);
            continue;
        }
        std::vector<std::pair<int, std::string>> menus;
        for (const std::string& name : files)
            if (int n = snapshot_number(lower(name)); n >= 0) menus.push_back({n, name});
        read_snapshots(fd, menus, shown, data.archived, problems);
        ::close(fd);
    }
    ::close(archive);
}

}  // namespace

bool screen_clock(const PageImage& page, int& seconds, LogDate& date) {
    std::string time, day;
    for (int col = 2; col < 10; ++col) time += static_cast<char>(page[cell_offset(24, col)]);
    for (int col = 2; col < 12; ++col) day += static_cast<char>(page[cell_offset(25, col)]);
    return parse_time_text(time, seconds) && parse_date_text(day, date);
}

bool open_working_directory(const std::string& dir, ReportData& data, DirectoryLogs& logs, std::string& error) {
    std::error_code ec;
    std::filesystem::path shown = std::filesystem::absolute(dir, ec);
    data.dir = ec ? dir : shown.lexically_normal().string();
    if (data.dir.size() > 1 && data.dir.back() == '/') data.dir.pop_back();
    int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = dir_fd < 0 ? nullptr : ::fdopendir(::dup(dir_fd));
    if (!listing) {
        error = "cannot read the directory " + dir + ": " + std::strerror(errno);
        if (dir_fd >= 0) ::close(dir_fd);
        return false;
    }
    std::string house, temp, record;
    std::vector<std::pair<int, std::string>> menus;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name, low = lower(name);
        // The controller writes lower-case names; a copy from a DOS disk has
        // upper-case ones. The controller's own spelling wins a tie.
        if (low == "house.log" && (house.empty() || name == low)) house = name;
        else if (name == Alarm_record_file) record = name;
        else if (low == "temp.log" && (temp.empty() || name == low)) temp = name;
        else if (int n = snapshot_number(low); n >= 0) menus.push_back({n, name});
        errno = 0;
    }
    int listing_error = errno;
    ::closedir(listing);
    if (listing_error) {
        error = "cannot read the directory " + dir + ": " + std::strerror(listing_error);
        ::close(dir_fd);
        return false;
    }

    // The record first: HOUSE.LOG tells the alarms before its first line (what
    // is wrong with it is said after the other logs, as it always was). Each
    // line of the logs is surveyed and its place in the file noted; the
    // lines are kept only while the record fits on one page.
    std::vector<std::string> record_problems;
    int record_fd = -1;
    auto take_record = [](AlarmRecordData& r, long number, std::string_view line, long long, long long) {
        take_record_line(r, number, line);
    };
    if (!record.empty() && read_log(dir_fd, record, data.record, record_fd, take_record, record_problems))
        data.record_name = record;
    if (record_fd >= 0) ::close(record_fd);
    auto take_event = [&](HouseLog& log, long number, std::string_view line, long long from, long long to) {
        size_t had = log.events.size();
        take_house_line(log, number, line);
        if (log.events.size() == had) return;
        index_line(logs.house, log.events.back().date, number, from, to);
        survey_event(data, log.events.back());
        keep_while_one_page(data, logs);
    };
    if (!house.empty() && read_log(dir_fd, house, data.house, logs.house.fd, take_event, data.file_problems))
        data.house_name = house;
    auto take_temp = [&](TempLog& log, long number, std::string_view line, long long from, long long to) {
        size_t had = log.records.size();
        take_temp_line(log, number, line);
        if (log.records.size() == had) return;
        index_line(logs.temp, log.records.back().date, number, from, to);
        survey_record(data, log.records.back());
        keep_while_one_page(data, logs);
    };
    if (!temp.empty() && read_log(dir_fd, temp, data.temps, logs.temp.fd, take_temp, data.file_problems))
        data.temp_name = temp;
    data.file_problems.insert(data.file_problems.end(), record_problems.begin(), record_problems.end());
    read_snapshots(dir_fd, menus, "", data.snapshots, data.file_problems);
    read_archive(dir_fd, data);
    ::close(dir_fd);
    finish_survey(data);
    return true;
}

DirectoryLogs::~DirectoryLogs() {
    for (int fd : {house.fd, temp.fd})
        if (fd >= 0) ::close(fd);
}

void read_days(DirectoryLogs& logs, ReportData& data, long first, long last) {
    auto kept = [&](const LogDate& date) { return day_number(date) >= first && day_number(date) <= last; };
    if (logs.all_kept) {
        // The lines of the other days are dropped, and read again if asked for.
        std::erase_if(data.house.events, [&](const HouseEvent& e) { return !kept(e.date); });
        std::erase_if(data.temps.records, [&](const TempRecord& r) { return !kept(r.date); });
        logs.all_kept = first <= data.survey.first_day && last >= data.survey.last_day;
        return;
    }
    // The days read before give their memory back.
    std::vector<HouseEvent>().swap(data.house.events);
    std::vector<TempRecord>().swap(data.temps.records);
    HouseLog house;
    reread(logs.house, first, last, [&](long number, std::string_view line) {
        take_house_line(house, number, line);
        for (HouseEvent& e : house.events)
            if (kept(e.date)) data.house.events.push_back(std::move(e));
        house.events.clear();
    });
    TempLog temps;
    reread(logs.temp, first, last, [&](long number, std::string_view line) {
        take_temp_line(temps, number, line);
        for (const TempRecord& r : temps.records)
            if (kept(r.date)) data.temps.records.push_back(r);
        temps.records.clear();
    });
}

bool read_working_directory(const std::string& dir, ReportData& data, std::string& error) {
    DirectoryLogs logs;
    if (!open_working_directory(dir, data, logs, error)) return false;
    read_days(logs, data, std::numeric_limits<long>::min(), std::numeric_limits<long>::max());
    return true;
}

std::vector<std::string> problem_summaries(const ReportData& data) {
    std::vector<std::string> out;
    for (const auto& [name, problems] : {std::pair{&data.house_name, &data.house.problems},
                                         {&data.temp_name, &data.temps.problems},
                                         {&data.record_name, &data.record.problems}}) {
        if (problems->empty()) continue;
        const LineProblem& first = problems->first.front();
        out.push_back(*name + ": " + grouped(problems->count) + (problems->count == 1 ? " line" : " lines") +
                      " not understood, " + (problems->count == 1 ? "at" : "first at") + " line " +
                      grouped(first.line) + ": " + first.what);
    }
    return out;
}
