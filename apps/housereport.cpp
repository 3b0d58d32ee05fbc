// housereport [DIR] [-o FILE] [--since DATE]: the house's record of DIR
// (HOUSE.LOG, the MENU<n>.LOG snapshots, TEMP.LOG) as one self-contained
// page. Reads and never changes DIR.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "report/report.h"

namespace {

const cli::Command Command{
    "housereport",
    "[DIR]",
    0,
    1,
    "Writes the record of a housectl working directory DIR (default: the current\n"
    "one) as one HTML page: what happened first, then the events of house.log day\n"
    "by day with the menu<n>.log snapshots among them, and temp.log as a chart and\n"
    "a table. DIR is not changed.",
    "Only regular files of DIR are read; a link or any other kind of file is named\n"
    "on standard error and left out. Lines that cannot be read are counted: one\n"
    "line per file on standard error, the first few listed on the page; the rest\n"
    "is still used. Exit status 0 when the page is written, 1 when it cannot be,\n"
    "2 for bad arguments or a directory that cannot be read. See housereport(1).",
    {{"--output", 'o', "FILE", "the page to write (default: house-report.html; - for standard output)"},
     {"--since", 0, "DATE", "only what happened on DATE or later: YYYY-MM-DD or MM-DD-YYYY"}}};

int usage_error(const std::string& problem) {
    std::fprintf(stderr, "housereport: %s (see housereport --help)\n%s\n", problem.c_str(), cli::usage(Command).c_str());
    return 2;
}

int fail(int status, const std::string& reason) {
    std::fprintf(stderr, "housereport: %s\n", reason.c_str());
    return status;
}

bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The page goes to a fresh file beside FILE (whatever had that name is
// removed first, and a link put there in the meantime makes the creation
// fail rather than be followed) and takes FILE's name only when it is whole,
// so a failed run leaves any earlier page as it was.
bool write_page(const std::string& path, const std::string& page, std::string& error) {
    std::string part = path + ".part";
    ::unlink(part.c_str());
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = write_all(fd, page);
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(part.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(part.c_str());
        error = std::strerror(saved);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    cli::Arguments arguments;
    cli::Outcome outcome = cli::parse(Command, argc, argv, arguments);
    if (!outcome.run) return outcome.status;
    std::string dir = arguments.operands.empty() ? "." : arguments.operands[0];
    std::string output = "house-report.html";
    bool has_since = false;
    LogDate since;
    for (const cli::Given& option : arguments.options) {
        const std::string& value = option.value;
        if (option.name == "--output") {
            if (value.empty()) return usage_error("option " + option.typed + " needs a file name, not an empty one");
            output = value;
        } else if (!parse_iso_date_text(value, since) && !parse_date_text(value, since)) {
            return usage_error("option " + option.typed + " needs a date YYYY-MM-DD or MM-DD-YYYY, not \"" +
                               cli::shown(value) + "\"");
        } else {
            has_since = true;
        }
    }
    bool to_stdout = output == "-";
    struct stat st {};
    if (!to_stdout && ::lstat(output.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(1, "will not write the page to " + cli::shown(output) + ": " +
                           (S_ISLNK(st.st_mode) ? "it is a symbolic link" : "it is not a regular file"));

    ReportData data;
    std::string error;
    if (!read_working_directory(dir, data, error)) return fail(2, error);
    // The page must never take the place of what it reports on.
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> read = {data.house_name, data.temp_name};
    for (const auto* shots : {&data.snapshots, &data.archived})
        for (const Snapshot& s : *shots) read.push_back(s.name);
    for (const std::string& name : read)
        if (!to_stdout && !name.empty() && fs::equivalent(fs::path(dir) / name, output, ec))
            return fail(2, "the page would overwrite " + name);

    for (const std::string& p : data.file_problems) std::fprintf(stderr, "%s\n", p.c_str());
    for (const std::string& p : problem_summaries(data)) std::fprintf(stderr, "%s\n", p.c_str());
    if (has_since) keep_since(data, since);

    std::string page = report_page(data);
    if (to_stdout) {
        if (!write_all(STDOUT_FILENO, page)) return fail(1, std::string("cannot write the page to standard output: ") + std::strerror(errno));
        return 0;
    }
    if (!write_page(output, page, error)) return fail(1, "cannot write " + cli::shown(output) + ": " + error);
    return 0;
}
