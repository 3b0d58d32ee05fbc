#pragma once
// A fresh temporary working directory, entered for the life of the object
// and removed with it: each benchmark's files land in a directory of its own.
#include <stdlib.h>

#include <filesystem>
#include <string>

class BenchDir {
public:
    explicit BenchDir(const std::string& prefix = "housectl-bench") {
        std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
        if (char* made = mkdtemp(tmpl.data())) dir_ = made;
        std::filesystem::current_path(dir_);
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& path() const { return dir_; }

    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;

private:
    std::filesystem::path old_ = std::filesystem::current_path(), dir_;
};
