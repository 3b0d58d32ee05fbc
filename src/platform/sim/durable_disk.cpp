#include "platform/sim/durable_disk.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/sim/sim.h"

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
    if (fresh) {
        std::string bytes;
        if (directory_.read(name, bytes)) p.platter = std::move(bytes);
        p.appended = appended;
    } else if (!appended) {
        p.appended = false;
    }
    p.changed = clock_.elapsed();
    return fresh;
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
        const bool existed = directory_.read_start(name, none, 0);
        if (!directory_.append(name, bytes, true)) return false;
        pending_.erase(name);
        if (!existed) sync_directory();
        return true;
    }
    const bool fresh = note(name, true);
    const bool ok = directory_.append(name, bytes, false);
    if (!ok && fresh) pending_.erase(name);
    return ok;
}

bool DurableDisk::replace(const std::string& name, const std::string& bytes) {
    write_back();
    const bool fresh = note(name, false);
    const bool ok = directory_.replace(name, bytes);
    if (!ok && fresh) pending_.erase(name);
    return ok;
}

bool DurableDisk::remove(const std::string& name) {
    write_back();
    const bool fresh = note(name, false);
    const bool ok = directory_.remove(name);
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
    int removed = directory_.remove_matching(prefix, suffix);
    std::string none;
    for (const std::string& name : fresh)
        if (directory_.read_start(name, none, 0)) pending_.erase(name);  // it stayed
    return removed;
}

void DurableDisk::cut() {
    write_back();
    for (auto& [name, p] : pending_) {
        std::string now;
        const bool exists = directory_.read(name, now);
        std::optional<std::string> keep = p.platter;
        if (p.appended && exists) {
            // Any prefix of what was appended since the platter's copy.
            const std::string& old = p.platter ? *p.platter : std::string();
            size_t same = static_cast<size_t>(
                std::mismatch(old.begin(), old.end(), now.begin(), now.end()).first - old.begin());
            uint64_t k = random_.upto(now.size() - same);
            if (k > 0) keep = now.substr(0, same + k);
        } else if (!p.appended && random_.upto(1) == 1) {
            // The rename or delete reached the platter.
            keep = exists ? std::optional<std::string>(now) : std::nullopt;
        }
        if (!keep) {
            if (exists) directory_.remove(name);
        } else if (!exists || *keep != now) {
            directory_.replace(name, *keep);
        }
    }
    pending_.clear();
}

size_t DurableDisk::at_risk() {
    write_back();
    return pending_.size();
}

}  // namespace sim
