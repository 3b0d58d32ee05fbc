// The snapshots the lock kept in the archive, in the entry of their alarm.
#include <set>

#include "report/report.h"

// Both ends count. The pointers refer into data.archived, so they hold only while that vector
// stays unchanged.
std::vector<const Snapshot*> archived_between(const ReportData& data, long from, long to) {
    std::vector<const Snapshot*> out;
    for (const Snapshot& s : data.archived) {
        long t = day_number(s.date) * 86400L + s.seconds;
        if (t >= from && t <= to) out.push_back(&s);
    }
    return out;
}

std::string archived_item(const std::vector<const Snapshot*>& shots) {
    if (shots.empty()) return "";
    // The folders they are in: "archive/2025-03-15_21-30-00/".
    std::set<std::string> folders;
    // The set names each folder once, in sorted order. The + 1 keeps the trailing slash, and turns
    // npos into 0 for a name without one.
    for (const Snapshot* s : shots) folders.insert(s->name.substr(0, s->name.rfind('/') + 1));
    std::string in;
    for (const std::string& f : folders) in += (in.empty() ? "" : ", ") + f;
    std::string out = "<li>Kept in the archive when the door was locked: <details class=\"archived\"><summary>" +
                      std::to_string(shots.size()) + (shots.size() == 1 ? " snapshot" : " snapshots") + " in ";
    // Folder names come from data, so they are escaped; the rest of the summary is fixed text and
    // a count.
    append_escaped(out, in);
    out += "</summary>\n";
    for (const Snapshot* s : shots) {
        snapshot_figure(out, *s);
        out += "\n";
    }
    return out + "</details></li>\n";
}
