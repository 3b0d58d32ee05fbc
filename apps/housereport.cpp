// housereport [DIR] [-o FILE] [--since MM-DD-YYYY]: the house's record of
// DIR (HOUSE.LOG, the MENU<n>.LOG snapshots, TEMP.LOG) as one self-contained
// page. Reads and never changes DIR.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "report/report.h"
#include "version.h"

namespace {

const char* const Usage = "usage: housereport [DIR] [-o FILE] [--since MM-DD-YYYY]";
const char* const Help =
    "Writes the record of a housectl working directory as one HTML page:\n"
    "the events of HOUSE.LOG day by day with the MENU<n>.LOG snapshots among\n"
    "them, and TEMP.LOG as a chart and a table. DIR is not changed.\n"
    "\n"
    "  DIR                 the working directory (default: the current one)\n"
    "  -o FILE             the page to write (default: house-report.html)\n"
    "  --since MM-DD-YYYY  only what happened on that day or later\n"
    "  --help              this text\n"
    "  --version           the version\n"
    "\n"
    "Lines that cannot be read are named on standard error as FILE:LINE: what\n"
    "and listed on the page; the rest is still used. Exit status 0 when the\n"
    "page is written, 1 when it cannot be, 2 for bad arguments or a\n"
    "directory that cannot be read.\n";

int usage_error(const std::string& what) {
    std::fprintf(stderr, "housereport: %s (%s)\n", what.c_str(), Usage);
    return 2;
}

struct Options {
    std::string dir = ".", output = "house-report.html";
    bool has_since = false;
    LogDate since;
};

// The page goes to a file beside FILE and takes its name only when it is
// whole, so a failed run leaves any earlier page as it was.
bool write_page(const std::string& path, const std::string& page, std::string& error) {
    std::string part = path + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(page.data(), 1, page.size(), f) == page.size();
    int saved = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(part.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        std::remove(part.c_str());
        error = std::strerror(saved);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    bool have_dir = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::printf("%s\n\n%s", Usage, Help);
            return 0;
        }
        if (arg == "--version") {
            std::printf("housereport %s\n", House_version);
            return 0;
        }
        if (arg == "-o" || arg == "--since") {
            if (i + 1 >= argc) return usage_error(arg + " needs a value");
            std::string value = argv[++i];
            if (arg == "-o") {
                if (value.empty()) return usage_error("-o needs a file name");
                o.output = value;
            } else {
                if (!parse_date_text(value, o.since)) return usage_error("--since needs a date MM-DD-YYYY, not \"" + value + "\"");
                o.has_since = true;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option " + arg);
        } else if (have_dir) {
            return usage_error("one directory only, not also " + arg);
        } else {
            o.dir = arg;
            have_dir = true;
        }
    }

    ReportData data;
    std::string error;
    if (!read_working_directory(o.dir, data, error)) {
        std::fprintf(stderr, "housereport: %s\n", error.c_str());
        return 2;
    }
    // The page must never take the place of what it reports on.
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const std::string& name : {data.house_name, data.temp_name})
        if (!name.empty() && fs::equivalent(fs::path(o.dir) / name, o.output, ec))
            return usage_error("the page would overwrite " + name);
    for (const Snapshot& s : data.snapshots)
        if (fs::equivalent(fs::path(o.dir) / s.name, o.output, ec)) return usage_error("the page would overwrite " + s.name);

    for (const std::string& p : data.file_problems) std::fprintf(stderr, "%s\n", p.c_str());
    for (const auto& [name, problems] : {std::pair{&data.house_name, &data.house.problems}, {&data.temp_name, &data.temps.problems}})
        for (const LineProblem& p : *problems) std::fprintf(stderr, "%s:%d: %s\n", name->c_str(), p.line, p.what.c_str());
    if (o.has_since) keep_since(data, o.since);

    if (!write_page(o.output, report_page(data), error)) {
        std::fprintf(stderr, "housereport: cannot write %s: %s\n", o.output.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
