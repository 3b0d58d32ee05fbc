// The snapshot loader of PAGEVIEW on arbitrary file contents: a load either
// fails and leaves the screen as it was, or changes nothing but the bytes the
// header's offset and length place on it, up to the end of the screen; no
// more of the file than a snapshot's bytes is read.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "page/menu_file.h"
#include "viewer/viewer.h"

namespace {

// One file, menu0.log, holding the input.
class OneFile : public Files {
public:
    explicit OneFile(std::string bytes) : bytes_(std::move(bytes)) {}
    bool append(const std::string&, const std::string&, bool) override { return false; }
    bool replace(const std::string&, const std::string&) override { return false; }
    bool remove(const std::string&) override { return false; }
    int remove_matching(const std::string&, const std::string&) override { return 0; }
    bool read(const std::string& name, std::string& bytes) override {
        if (name != "menu0.log") return false;
        bytes = bytes_;
        return true;
    }

private:
    std::string bytes_;
};

size_t word_at(const uint8_t* data, size_t at) { return data[at] | static_cast<size_t>(data[at + 1]) << 8; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OneFile files(std::string(reinterpret_cast<const char*>(data), size));
    Viewer v(ViewerDevices{nullptr, nullptr, &files, nullptr});
    for (int i = 0; i < Page_bytes; ++i) v.screen[i] = static_cast<uint8_t>(i * 31 + 7);
    const PageImage before = v.screen;

    bool loaded = load_snapshot(v);
    // Shown when the bytes the header places on the screen are among the
    // first 4008, whatever the length word says beyond the screen's end.
    size_t offset = size >= 7 ? word_at(data, 3) : 0;
    size_t end = size >= 7 ? std::min<size_t>(offset + word_at(data, 5), Page_bytes) : 0;
    size_t read = std::min(size, Menu_file_bytes);
    bool whole = size >= 7 && data[0] == 0xFD && (end <= offset || read - 7 >= end - offset);
    if (loaded != whole) std::abort();
    size_t from = loaded ? offset : 0, to = loaded ? end : 0;
    for (size_t i = 0; i < static_cast<size_t>(Page_bytes); ++i) {
        uint8_t want = i >= from && i < to ? data[7 + i - from] : before[i];
        if (v.screen[i] != want) std::abort();
    }
    return 0;
}
