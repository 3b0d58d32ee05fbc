// The pieces every report page is built of: the page itself with its
// content in one main landmark, parts labelled by their headings, folds
// headed by real headings, tables with captions and scoped headers, and
// snapshots as figures.
#include "report/report.h"

void page_open(std::string& out, std::string_view title, std::string_view styles) {
    out +=
        "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta "
        "charset=\"utf-8\"/>\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
        "<meta name=\"color-scheme\" content=\"light dark\"/>\n<title>";
    out += title;
    out += "</title>\n<style>";
    out += styles;
    out += "</style>\n</head>\n<body>\n<main>\n";
}

void page_close(std::string& out) { out += "</main>\n</body>\n</html>\n"; }

void section_open(std::string& out, std::string_view id, std::string_view heading) {
    std::string heading_id = std::string(id) + "-title";
    out += "<section id=\"";
    out += id;
    out += "\" aria-labelledby=\"" + heading_id + "\"><h2 id=\"" + heading_id + "\">";
    out += heading;
    out += "</h2>\n";
}

void fold_open(std::string& out, std::string_view classes, std::string_view id, bool open, std::string_view heading,
               std::string_view note) {
    out += "<details class=\"";
    out += classes;
    out += "\" id=\"";
    out += id;
    out += open ? "\" open=\"open\"><summary><h3>" : "\"><summary><h3>";
    out += heading;
    out += "</h3> <span class=\"sum\">";
    out += note;
    out += "</span></summary>\n";
}

void table_open(std::string& out, std::string_view caption, const std::vector<std::string>& headers) {
    out += "<table><caption class=\"vh\">";
    out += caption;
    out += "</caption><thead><tr>";
    for (const std::string& h : headers) out += "<th scope=\"col\">" + h + "</th>";
    out += "</tr></thead><tbody>\n";
}

void snapshot_figure(std::string& out, const Snapshot& s) {
    std::string caption = snapshot_anchor(s) + "-caption";
    out += "<figure class=\"shot\"><figcaption class=\"cap\" id=\"" + caption + "\">";
    append_escaped(out, s.name);
    out += " \u2014 " + time_text(s.seconds) + " " + date_text(s.date);
    out += s.clock_from_screen ? " (the screen's clock)" : " (the file's time: the screen shows no clock)";
    out += "</figcaption><p class=\"shows\">" + screen_summary(s.page) +
           "</p><div class=\"box\" tabindex=\"0\" role=\"region\" "
           "aria-labelledby=\"" +
           caption + "\">" + screen_html(s.page) + "</div></figure>";
}
