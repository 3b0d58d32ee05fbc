#include "platform/sim/durable_disk.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/sim/virtual_clock.h"

namespace sim {
namespace {

bool same_letter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// prefix*suffix, without regard to case, as the file layer's wildcard delete
// compares names.
bool matches(const std::string& name, const std::string& prefix, const std::string& suffix) {
    return name.size() >= prefix.size() + suffix.size() &&
           std::equal(prefix.begin(), prefix.end(), name.begin(), same_letter) &&
           std::equal(suffix.rbegin(), suffix.rend(), name.rbegin(), same_letter);
}

}  // namespace

void DurableDisk::write_back() {
    const double now = clock_.elapsed();
    std::erase_if(pending_, [now](const auto& entry) { return now - entry.second.changed >= Writeback_seconds; });
}

bool DurableDisk::note(const std::string& name, bool appended) {
    auto [it, fresh] = pending_.try_emplace(name);
    Pending& p = it->second;
    if (fresh && appended) {
        p.appended = true;
        std::error_code ec;
        uintmax_t size = std::filesystem::file_size(name, ec);
        if (!ec) {
            p.platter = std::string();
            p.kept = static_cast<size_t>(size);
            char last = 0;
            std::ifstream in(name, std::ios::binary);
            // The append goes over a closing end-of-file byte.
            if (size > 0 && in.seekg(-1, std::ios::end) && in.get(last) && last == 26) {
                p.kept -= 1;
                p.end_byte = true;
            }
        }
    } else if (fresh || (!appended && p.appended)) {
        if (p.appended && p.platter) p.platter = appended_platter(name, p);
        else if (std::string bytes; fresh && inner_.read(name, bytes)) p.platter = std::move(bytes);
        p.appended = false;
    }
    p.changed = clock_.elapsed();
    return fresh;
}

std::string DurableDisk::appended_platter(const std::string& name, const Pending& p) {
    std::string bytes;
    inner_.read_start(name, bytes, p.kept);
    if (p.end_byte) bytes += '\x1A';
    return bytes;
}

void DurableDisk::sync_directory() {
    // Every rename and delete is now on the platter, and so is the entry of
    // every file created since, empty until its data is synced.
    std::erase_if(pending_, [](const auto& entry) { return !entry.second.appended; });
    for (auto& [name, p] : pending_)
        if (!p.platter) p.platter = std::string();
}

bool DurableDisk::append(const std::string& name, const std::string& bytes, bool durable) {
    write_back();
    if (durable) {
        std::string none;
        const bool existed = inner_.read_start(name, none, 0);
        if (!inner_.append(name, bytes, true)) return false;
        pending_.erase(name);
        if (!existed) sync_directory();
        return true;
    }
    const bool fresh = note(name, true);
    const bool ok = inner_.append(name, bytes, false);
    if (!ok && fresh) pending_.erase(name);
    return ok;
}

bool DurableDisk::replace(const std::string& name, const std::string& bytes) {
    write_back();
    const bool fresh = note(name, false);
    const bool ok = inner_.replace(name, bytes);
    if (!ok && fresh) pending_.erase(name);
    return ok;
}

bool DurableDisk::remove(const std::string& name) {
    write_back();
    const bool fresh = note(name, false);
    const bool ok = inner_.remove(name);
    if (!ok && fresh) pending_.erase(name);
    return ok;
}

int DurableDisk::remove_matching(const std::string& prefix, const std::string& suffix) {
    write_back();
    // The directory is the working directory: what will go is looked up
    // there first, so that the platter's copy of each is noted.
    std::vector<std::string> fresh;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
        std::string name = entry.path().filename().string();
        if (matches(name, prefix, suffix) && entry.is_regular_file(ec) && !entry.is_symlink(ec) && note(name, false))
            fresh.push_back(name);
    }
    int removed = inner_.remove_matching(prefix, suffix);
    std::string none;
    for (const std::string& name : fresh)
        if (inner_.read_start(name, none, 0)) pending_.erase(name);  // it stayed
    return removed;
}

void DurableDisk::cut() {
    write_back();
    for (auto& [name, p] : pending_) {
        std::error_code ec;
        if (p.appended) {
            // Any prefix of what was appended since the platter's copy, none
            // at all of a file the platter does not have.
            uintmax_t size = std::filesystem::file_size(name, ec);
            if (ec) continue;
            uint64_t k = random_.upto(size - std::min<uintmax_t>(size, p.kept));
            if (k > 0 || (p.platter && !p.end_byte)) std::filesystem::resize_file(name, p.kept + k, ec);
            else if (!p.platter) inner_.remove(name);
            else inner_.replace(name, appended_platter(name, p));
            continue;
        }
        // The rename or delete reached the platter, or not.
        if (random_.upto(1) == 1) continue;
        if (!p.platter) inner_.remove(name);
        else inner_.replace(name, *p.platter);
    }
    pending_.clear();
}

size_t DurableDisk::at_risk() {
    write_back();
    return pending_.size();
}

}  // namespace sim
