// Finding and reading what the controller left in its working directory.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "page/menu_file.h"
#include "report/report.h"

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

bool read_file(const fs::path& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) {
        error = "read error";
        return false;
    }
    bytes = std::move(all).str();
    return true;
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

void file_moment(const fs::path& path, Snapshot& shot) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    shot.seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    shot.date = {local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
}

}  // namespace

bool screen_clock(const PageImage& page, int& seconds, LogDate& date) {
    std::string time, day;
    for (int col = 2; col < 10; ++col) time += static_cast<char>(page[cell_offset(24, col)]);
    for (int col = 2; col < 12; ++col) day += static_cast<char>(page[cell_offset(25, col)]);
    return parse_time_text(time, seconds) && parse_date_text(day, date);
}

bool read_working_directory(const std::string& dir, ReportData& data, std::string& error) {
    std::error_code ec;
    fs::path shown = fs::absolute(dir, ec);
    data.dir = ec ? dir : shown.lexically_normal().string();
    if (data.dir.size() > 1 && data.dir.back() == '/') data.dir.pop_back();
    fs::directory_iterator it(dir, ec);
    if (ec) {
        error = "cannot read the directory " + dir + ": " + ec.message();
        return false;
    }
    fs::path house, temp;
    std::vector<std::pair<int, fs::path>> menus;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            error = "cannot read the directory " + dir + ": " + ec.message();
            return false;
        }
        std::string name = it->path().filename().string(), low = lower(name);
        // The controller writes lower-case names; a copy from a DOS disk has
        // upper-case ones. The controller's own spelling wins a tie.
        if (low == "house.log" && (house.empty() || name == low)) house = it->path();
        else if (low == "temp.log" && (temp.empty() || name == low)) temp = it->path();
        else if (int n = snapshot_number(low); n >= 0) menus.push_back({n, it->path()});
    }

    std::string bytes, why;
    if (!house.empty()) {
        if (read_file(house, bytes, why)) {
            data.house_name = house.filename().string();
            data.house = read_house_log(bytes);
        } else {
            data.file_problems.push_back(house.filename().string() + ": cannot be read: " + why);
        }
    }
    if (!temp.empty()) {
        if (read_file(temp, bytes, why)) {
            data.temp_name = temp.filename().string();
            data.temps = read_temp_log(bytes);
        } else {
            data.file_problems.push_back(temp.filename().string() + ": cannot be read: " + why);
        }
    }
    std::sort(menus.begin(), menus.end());
    for (const auto& [number, path] : menus) {
        std::string name = path.filename().string();
        if (!read_file(path, bytes, why)) {
            data.file_problems.push_back(name + ": cannot be read: " + why);
            continue;
        }
        Snapshot shot;
        shot.number = number;
        shot.name = name;
        blank_page(shot.page);
        if (!decode_menu_file(bytes, shot.page)) {
            data.file_problems.push_back(name + ": not a screen image (no signature, or shorter than its header says)");
            continue;
        }
        shot.clock_from_screen = screen_clock(shot.page, shot.seconds, shot.date);
        if (!shot.clock_from_screen) file_moment(path, shot);
        data.snapshots.push_back(std::move(shot));
    }
    return true;
}

void keep_since(ReportData& data, const LogDate& since) {
    long first = day_number(since);
    auto before = [first](const LogDate& d) { return day_number(d) < first; };
    std::erase_if(data.house.events, [&](const HouseEvent& e) { return before(e.date); });
    std::erase_if(data.temps.records, [&](const TempRecord& r) { return before(r.date); });
    std::erase_if(data.snapshots, [&](const Snapshot& s) { return before(s.date); });
}
