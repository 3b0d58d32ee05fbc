// housereport [DIR] [-o FILE] [--since DATE] [--all]: the house's record of
// DIR (HOUSE.LOG, the MENU<n>.LOG snapshots, TEMP.LOG) as a self-contained
// page, and over more than a year a page for each year before the last
// beside it. Reads and never changes DIR.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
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
    "one) as an HTML page: what happened first, then the events of house.log day\n"
    "by day with the menu<n>.log snapshots among them, and temp.log as a chart and\n"
    "a table. A record of more than a year is drawn in full from the same date a\n"
    "year before its last day; each year before is summed up on the page and\n"
    "drawn on a page of its own beside it (FILE-2019.html for FILE.html), each\n"
    "named on standard error. DIR is not changed.",
    "Only regular files of DIR are read; a link or any other kind of file is named\n"
    "on standard error and left out. Lines that cannot be read are counted: one\n"
    "line per file on standard error, the first few listed on the page; the rest\n"
    "is still used. Exit status 0 when the page is written, 1 when it cannot be,\n"
    "2 for bad arguments or a directory that cannot be read. See housereport(1).",
    {{"--output", 'o', "FILE", "the page to write (default: house-report.html; - for standard output)"},
     {"--since", 0, "DATE",
      "only what happened on DATE or later, every day of it on the one page: YYYY-MM-DD or MM-DD-YYYY"},
     {"--all", 0, "", "every day of the record on the one page, no page beside it"}}};

int usage_error(const std::string& problem) {
    std::fprintf(stderr, "housereport: %s (see housereport --help)\n%s\n", problem.c_str(),
                 cli::usage(Command).c_str());
    return 2;
}

int fail(int status, const std::string& reason) {
    std::fprintf(stderr, "housereport: %s\n", reason.c_str());
    return status;
}

// One write may take fewer bytes than asked, so the loop goes on from where the last one stopped:
// if 4096 of 10000 bytes go out, the next call starts at offset 4096 and asks for 5904. An empty
// string succeeds without a call. After a failed write errno still holds the reason, which both
// callers turn into their message.
bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal that arrives before anything was written is no failure; the same bytes are
        // tried again.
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
    // Staying in FILE's directory keeps both names on one file system, which rename needs to swap
    // the page in as a single step.
    std::string part = path + ".part";
    ::unlink(part.c_str());
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = write_all(fd, page);
    // Kept at once, because the close and unlink below may overwrite errno. It matters only when
    // ok is false.
    int saved = errno;
    // The close runs even after a failed write, so the descriptor is not leaked. Its own error
    // counts only if the writing succeeded, so the first cause is the one reported.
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

// The page of one year beside FILE: FILE-2019.html for FILE.html, FILE-2019
// for a FILE without an extension.
std::string year_page_name(const std::string& output, int year) {
    size_t name = output.rfind('/') + 1, dot = output.rfind('.');
    if (dot == std::string::npos || dot <= name) return output + "-" + std::to_string(year);
    return output.substr(0, dot) + "-" + std::to_string(year) + output.substr(dot);
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Why the page may not go to `path`: a link or anything but a regular file
// there is never written through.
std::string refusal(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
    return "will not write the page to " + cli::shown(path) + ": " +
           (S_ISLNK(st.st_mode) ? "it is a symbolic link" : "it is not a regular file");
}

// The name of a file read from `dir` that a page at `path` would replace,
// or empty.
std::string overwritten(const ReportData& data, const std::string& dir, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> read = {data.house_name, data.temp_name, data.record_name};
    for (const auto* shots : {&data.snapshots, &data.archived})
        for (const Snapshot& s : *shots) read.push_back(s.name);
    for (const std::string& name : read)
        if (!name.empty() && fs::equivalent(fs::path(dir) / name, path, ec)) return name;
    return "";
}

// Whether the days `plan` holds have anything to draw.
bool has_content(const ReportData& data, const PagePlan& plan) {
    auto held = [&](const Snapshot& s) { return plan.holds(day_number(s.date)); };
    const auto& alarms = data.survey.incidents;
    return !data.house.events.empty() || !data.temps.records.empty() ||
           std::any_of(alarms.begin(), alarms.end(), [&](const Incident& i) { return plan.holds(i); }) ||
           std::any_of(data.snapshots.begin(), data.snapshots.end(), held) ||
           std::any_of(data.archived.begin(), data.archived.end(), held);
}

}  // namespace

int main(int argc, char** argv) {
    cli::Arguments arguments;
    cli::Outcome outcome = cli::parse(Command, argc, argv, arguments);
    if (!outcome.run) return outcome.status;
    std::string dir = arguments.operands.empty() ? "." : arguments.operands[0];
    std::string output = "house-report.html";
    bool has_since = false, all = false;
    LogDate since;
    for (const cli::Given& option : arguments.options) {
        const std::string& value = option.value;
        if (option.name == "--output") {
            if (value.empty()) return usage_error("option " + option.typed + " needs a file name, not an empty one");
            output = value;
        } else if (option.name == "--all") {
            all = true;
        } else if (!parse_iso_date_text(value, since) && !parse_date_text(value, since)) {
            return usage_error("option " + option.typed + " needs a date YYYY-MM-DD or MM-DD-YYYY, not \"" +
                               cli::shown(value) + "\"");
        } else {
            has_since = true;
        }
    }
    bool to_stdout = output == "-";
    if (std::string why = to_stdout ? "" : refusal(output); !why.empty()) return fail(1, why);

    ReportData data;
    DirectoryLogs logs;
    std::string error;
    if (!open_working_directory(dir, data, logs, error)) return fail(2, error);
    // The page must never take the place of what it reports on.
    if (std::string name = to_stdout ? "" : overwritten(data, dir, output); !name.empty())
        return fail(2, "the page would overwrite " + name);

    for (const std::string& p : data.file_problems) std::fprintf(stderr, "%s\n", p.c_str());
    for (const std::string& p : problem_summaries(data)) std::fprintf(stderr, "%s\n", p.c_str());

    // One page of every day asked for, or, over more than a year, the last
    // year in full and each year before it on a page of its own.
    PagePlan plan;
    if (has_since) plan.first_day = day_number(since);
    const RecordSurvey& survey = data.survey;
    long from = survey.empty() ? 0 : year_before(survey.last_day);
    std::vector<std::pair<PagePlan, std::string>> years;  // each with the name of its page
    if (!has_since && !all && !survey.one_page()) {
        for (auto at = survey.years.begin(); at != survey.years.end() && *at <= date_of_day(from - 1).year; ++at) {
            PagePlan year;
            year.year = *at;
            // The first year's page also draws what is dated before the logs.
            year.first_day = at == survey.years.begin() ? std::numeric_limits<long>::min() : day_number({1, 1, *at});
            year.last_day = std::min(day_number({12, 31, *at}), from - 1);
            year.main_page = base_name(output);
            years.push_back({year, year_page_name(output, *at)});
        }
        if (to_stdout)
            std::fprintf(stderr,
                         "housereport: standard output gets the days from %s on in full and each year before "
                         "them summed up; their own pages are written only beside a page in a file (-o FILE), "
                         "and --all puts every day on one page\n",
                         date_text(date_of_day(from)).c_str());
        else
            for (const auto& [year, path] : years) {
                if (std::string why = refusal(path); !why.empty()) return fail(1, why);
                if (std::string name = overwritten(data, dir, path); !name.empty())
                    return fail(2, "the page would overwrite " + name);
            }
        plan.first_day = from;
        plan.year_pages = !to_stdout;
    }
    for (const auto& [year, path] : years) {
        read_days(logs, data, year.first_day, year.last_day);
        // A year with nothing in the days before the main page's has no page.
        if (!has_content(data, year)) continue;
        plan.earlier_years.insert(plan.earlier_years.begin(), year_item(data, year, to_stdout ? "" : base_name(path)));
        if (to_stdout) continue;
        if (!write_page(path, report_page(data, year), error))
            return fail(1, "cannot write " + cli::shown(path) + ": " + error);
        std::fprintf(stderr, "housereport: wrote %s, %s to %s\n", cli::shown(path).c_str(),
                     date_text(date_of_day(std::max(year.first_day, survey.first_day))).c_str(),
                     date_text(date_of_day(year.last_day)).c_str());
    }

    read_days(logs, data, plan.first_day, plan.last_day);
    std::string page = report_page(data, plan);
    if (to_stdout) {
        if (!write_all(STDOUT_FILENO, page))
            return fail(1, std::string("cannot write the page to standard output: ") + std::strerror(errno));
        return 0;
    }
    if (!write_page(output, page, error)) return fail(1, "cannot write " + cli::shown(output) + ": " + error);
    if (!years.empty())
        std::fprintf(stderr, "housereport: wrote %s, the days from %s on\n", cli::shown(output).c_str(),
                     date_text(date_of_day(from)).c_str());
    return 0;
}
