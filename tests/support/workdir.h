#pragma once
// A fresh temporary working directory for the life of a test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

class WorkDir {
public:
    WorkDir() {
        char tmpl[] = "/tmp/housectl-test-XXXXXX";
        char* dir = mkdtemp(tmpl);
        EXPECT_NE(dir, nullptr);
        path_ = dir ? dir : "/tmp";
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~WorkDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::filesystem::path old_;
};

// The whole of a file ("" when there is none).
inline std::string whole_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits until `name` holds `text` `times` times; false after `seconds`.
inline bool wait_for_file(const std::string& name, const std::string& text, double seconds, int times = 1) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::string now = whole_file(name);
        int n = 0;
        for (size_t at = now.find(text); at != std::string::npos; at = now.find(text, at + 1)) ++n;
        if (n >= times) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
