#pragma once
// Files of the working directory. Every file the controller writes goes
// through these, each opened, written and closed within one call.
#include <cstddef>
#include <string>
#include <vector>

// Why a write to a file failed, as far as the platform can tell.
enum class FileFault { none, not_writable, full, link, hard_link, not_regular, failed };

class Files {
public:
    virtual ~Files() = default;

    // Append `bytes` to `name`, creating it when missing. A file that ends
    // with the end-of-file byte 26 is written over that byte. Bytes that
    // cannot all be written are taken back, so the file never ends in a
    // partial record. With `durable` the data is on the disk before the call
    // returns. False when anything failed; a file of the directory that has
    // more than one link (a hard link) is never written.
    virtual bool append(const std::string& name, const std::string& bytes, bool durable = false) = 0;

    // Replace `name` with `bytes` whole: a reader sees the old file or the
    // new one, never a mixture, and so does the controller that starts
    // after a power cut.
    virtual bool replace(const std::string& name, const std::string& bytes) = 0;

    // Delete one file; false when it could not be deleted (or did not exist).
    virtual bool remove(const std::string& name) = 0;

    // Delete the regular files whose names match prefix*suffix, compared
    // without regard to case; links and directories are left alone.
    // Returns how many were deleted.
    virtual int remove_matching(const std::string& prefix, const std::string& suffix) = 0;

    // Why the last append or replace that failed did so.
    virtual FileFault last_fault() const { return FileFault::failed; }

    // Whether new files can be made in the working directory.
    virtual bool directory_writable() { return true; }

    // Whole contents of a file; false when it cannot be read.
    virtual bool read(const std::string& name, std::string& bytes) = 0;

    // The first `limit` bytes of a file (all of a shorter one), for a reader
    // that needs no more: a huge file is not read whole. False when it
    // cannot be read.
    virtual bool read_start(const std::string& name, std::string& bytes, size_t limit) {
        if (!read(name, bytes)) return false;
        if (bytes.size() > limit) bytes.resize(limit);
        return true;
    }

    // Folders of the working directory, named by a path of folder names
    // joined by "/" ("archive/2025-03-15_21-30-00"), and reached without
    // following a link. A layer that has no folders makes none.
    //
    // Make `folder` (the folders above it exist); true when it is a folder
    // afterwards, made now or before.
    virtual bool make_folder(const std::string&) { return false; }
    // Copy the regular files of the working directory whose names match
    // prefix*suffix (as remove_matching compares them), that have one name
    // and are at most `most` bytes long into `folder`, each with its
    // modification time, forced to the disk; `copied` says how many. False
    // when one could not be copied (last_fault says why); the copies made
    // until then are kept.
    virtual bool copy_matching(const std::string&, const std::string&, size_t, const std::string&, int& copied) {
        copied = 0;
        return false;
    }
    // The names of the folders in `folder`, in no order.
    virtual std::vector<std::string> folders_in(const std::string&) { return {}; }
    // Delete `folder` with the files in it; false when it is still there.
    virtual bool remove_folder(const std::string&) { return false; }
};

// A layer over other files (a simulated disk, a watch on every write): each
// call goes on to `inner`, and a layer overrides the calls it changes.
class FilesOver : public Files {
public:
    explicit FilesOver(Files& inner) : inner_(inner) {}

    bool append(const std::string& name, const std::string& bytes, bool durable) override {
        return inner_.append(name, bytes, durable);
    }
    bool replace(const std::string& name, const std::string& bytes) override { return inner_.replace(name, bytes); }
    bool remove(const std::string& name) override { return inner_.remove(name); }
    int remove_matching(const std::string& prefix, const std::string& suffix) override {
        return inner_.remove_matching(prefix, suffix);
    }
    FileFault last_fault() const override { return inner_.last_fault(); }
    bool directory_writable() override { return inner_.directory_writable(); }
    bool read(const std::string& name, std::string& bytes) override { return inner_.read(name, bytes); }
    bool read_start(const std::string& name, std::string& bytes, size_t limit) override {
        return inner_.read_start(name, bytes, limit);
    }
    bool make_folder(const std::string& folder) override { return inner_.make_folder(folder); }
    bool copy_matching(const std::string& prefix, const std::string& suffix, size_t most, const std::string& folder,
                       int& copied) override {
        return inner_.copy_matching(prefix, suffix, most, folder, copied);
    }
    std::vector<std::string> folders_in(const std::string& folder) override { return inner_.folders_in(folder); }
    bool remove_folder(const std::string& folder) override { return inner_.remove_folder(folder); }

protected:
    Files& inner_;
};
