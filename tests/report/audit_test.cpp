// The report page under an automated accessibility audit: axe-core, all its
// rules as they come, in headless Chromium, on the page of a rehearsed alarm
// night with a week of temperatures and with a year of them, and on the two
// pages of the same night a year before a later day (the year's page and
// the main page that sums it up), every fold opened, at a desktop's width
// and at a phone's, in the light and the dark scheme. No violation of any
// impact.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "report_support.h"
#include "support/workdir.h"

namespace {

using namespace report_test;

struct View {
    const char* name;
    int width;
    bool dark;
};
const View Views[] = {{"desktop", 1280, false},
                      {"desktop, dark scheme", 1280, true},
                      {"phone", 390, false},
                      {"phone, dark scheme", 390, true}};

// What the audit said (tests/report/audit/audit.js).
struct Audit {
    std::string view;  // "390 dark"
    std::string violations, error, raw;
    std::vector<std::string> passed;
};

class ReportAudit : public ::testing::Test {
protected:
    WorkDir dir;
    std::string chromium, axe;

    void SetUp() override {
        chromium = find_chromium();
        if (chromium.empty()) GTEST_SKIP() << "no chromium installed (scripts/setup.sh --test installs it)";
        // Where scripts/setup.sh --test has npm put axe-core.
        ShellRun where = run_shell(TEST_SOURCE_DIR "/report/audit/install.sh --where");
        axe = where.out.substr(0, where.out.find('\n')) + "/node_modules/axe-core/axe.min.js";
        std::error_code ec;
        if (where.status != 0 || !std::filesystem::is_regular_file(axe, ec))
            GTEST_SKIP() << "no axe-core (scripts/setup.sh --test installs it with npm, where node and npm are)";
    }

    // A page of the current directory, audited in a frame as wide as the
    // view.
    Audit audit(const View& view, const std::string& file) {
        std::string page = whole_file(file);
        page.insert(page.rfind("</body>"), "<script src=\"file://" + axe + "\"></script><script src=\"file://" +
                                               TEST_SOURCE_DIR "/report/audit/audit.js\"></script>");
        write_bytes("audited.html", page);
        write_bytes(
            "frame.html",
            "<!DOCTYPE html><html><head><title>audit</title></head><body style=\"margin:0\"><iframe "
            "src=\"audited.html\" style=\"border:0;height:900px;width:" +
                std::to_string(view.width) +
                "px\"></iframe><script>addEventListener(\"message\", e => { const s = "
                "document.createElement(\"script\"); s.type = \"text/plain\"; s.id = \"audit\"; s.textContent = "
                "\"\\n\" + e.data + \"\\n\"; document.body.appendChild(s); });</script></body></html>");
        std::error_code ec;
        std::filesystem::remove_all("profile", ec);
        // Quiet: no network of its own, a fresh profile; the sandbox off only
        // where it cannot run, as root.
        ShellRun r = run_shell(chromium +
                               " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                               " --disable-component-update --disable-sync --user-data-dir=" +
                               dir.path() + "/profile" + (geteuid() == 0 ? " --no-sandbox" : "") +
                               (view.dark ? " --blink-settings=preferredColorScheme=0" : "") +
                               " --window-size=1400,1000 --virtual-time-budget=60000 --dump-dom file://" + dir.path() +
                               "/frame.html");
        Audit a;
        const std::string head = "<script type=\"text/plain\" id=\"audit\">";
        size_t at = r.out.find(head), end = r.out.find("</script>", at);
        if (at == std::string::npos || end == std::string::npos) {
            a.raw = r.err.substr(0, 2000);
            return a;
        }
        std::istringstream in(r.out.substr(at + head.size(), end - at - head.size()));
        for (std::string line; std::getline(in, line);) {
            size_t tab = line.find('\t');
            std::string kind = line.substr(0, tab), rest = tab == std::string::npos ? "" : line.substr(tab + 1);
            if (kind == "view") a.view = rest.replace(rest.find('\t'), 1, " ");
            else if (kind == "violation") a.violations += rest + "\n";
            else if (kind == "passed") a.passed.push_back(rest);
            else if (kind == "error") a.error = rest;
        }
        return a;
    }

    void expect_no_violation(const std::string& file = "page.html", bool with_snapshots = true) {
        for (const View& view : Views) {
            SCOPED_TRACE(file + ", " + view.name);
            Audit a = audit(view, file);
            ASSERT_EQ(a.error, "");
            ASSERT_EQ(a.view, std::to_string(view.width) + (view.dark ? " dark" : " light")) << "no audit: " << a.raw;
            EXPECT_EQ(a.violations, "");
            // The rules that matter here applied and found nothing: the audit
            // saw the page, not an empty frame.
            std::vector<std::string> wanted = {"landmark-one-main", "region",         "page-has-heading-one",
                                               "heading-order",     "color-contrast", "th-has-data-cells",
                                               "scope-attr-valid"};
            // The snapshots' boxes scroll.
            if (view.width < 800 && with_snapshots) wanted.push_back("scrollable-region-focusable");
            for (const std::string& rule : wanted)
                EXPECT_NE(std::find(a.passed.begin(), a.passed.end(), rule), a.passed.end()) << rule << " did not pass";
        }
    }
};

TEST_F(ReportAudit, AWeekWithAnAlarmHasNoViolation) {
    ASSERT_TRUE(write_page(24 * 7));
    expect_no_violation();
}

TEST_F(ReportAudit, AYearWithAnAlarmHasNoViolation) {
    ASSERT_TRUE(write_page(24 * 365));
    expect_no_violation();
}

TEST_F(ReportAudit, AYearsPageAndTheMainPageOfManyYearsHaveNoViolation) {
    ASSERT_TRUE(write_year_pages());
    expect_no_violation("page-2025.html");
    // The main page draws the last year's two days of temperatures and no
    // snapshot.
    expect_no_violation("page.html", false);
}

}  // namespace
