#pragma once
// A simulated house in a fresh temporary working directory, with helpers to
// read its files and its status page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/screen.h"
#include "house/house.h"
#include "support/startup.h"
#include "support/workdir.h"

class HouseTest : public ::testing::Test {
protected:
    // 3 March 2025, 10:00: no light or fan is due for hours.
    static constexpr double Start = 10 * 3600.0;

    WorkDir dir;
    sim::House house{2025, 3, 3, Start};
    Controller& c = house.controller;

    static std::string file(const std::string& name) { return whole_file(name); }
    static void write_file(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static bool exists(const std::string& name) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
    }
    // Names in the working directory that look like snapshots, sorted.
    static std::vector<std::string> menu_files() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            std::string n = e.path().filename().string();
            std::string lower = n;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) { return std::tolower(ch); });
            if (lower.rfind("menu", 0) == 0 && lower.size() >= 8 && lower.compare(lower.size() - 4, 4, ".log") == 0)
                names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // HOUSE.LOG split into lines at CR LF (the line ends dropped).
    static std::vector<std::string> log_lines(const std::string& name = "house.log") {
        std::string all = file(name);
        std::vector<std::string> out;
        size_t at = 0, end;
        while ((end = all.find("\r\n", at)) != std::string::npos) {
            out.push_back(all.substr(at, end - at));
            at = end + 2;
        }
        return out;
    }
    static bool has_line_ending(const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0;
        });
    }

    // Text of the status page from (row, col), `len` cells.
    std::string text_at(int row, int col, size_t len) const {
        return row_text(c.screen, 0, row).substr(static_cast<size_t>(col - 1), len);
    }
    int attr(int row, int col) const { return cell_attr(c.screen, 0, row, col); }
    int ch(int row, int col) const { return cell_char(c.screen, 0, row, col); }

    // Transcript lines with `tag`, the time stamp and tag removed.
    std::vector<std::string> lines(const std::string& tag) const {
        std::vector<std::string> out;
        for (const std::string& l : house.lines(tag)) out.push_back(l.substr(sim::Stamp_width + tag.size() + 1));
        return out;
    }
};
