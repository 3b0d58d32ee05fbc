// MENU<n>.LOG: memory images of the status page, and the archive that
// keeps a copy of an alarm's snapshots when the lock deletes them.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "clock/timecalc.h"
#include "health/health.h"
#include "logging/logging.h"
#include "page/menu_file.h"
#include "state/controller.h"

namespace {

// "2025-03-15_21-30-00": the date and the time of day now, in an order
// that sorts names as the moments go.
std::string archive_moment(Controller& c) {
    const std::string d = date_text(c), t = time_text(c);  // mm-dd-yyyy, hh:mm:ss
    return d.substr(6, 4) + "-" + d.substr(0, 2) + "-" + d.substr(3, 2) + "_" + t.substr(0, 2) + "-" + t.substr(3, 2) +
           "-" + t.substr(6, 2);
}

// A name the archive gives its folders: a moment, and a number after it
// when that moment had a folder already.
bool archive_name(const std::string& name) {
    const std::string form = "0000-00-00_00-00-00";
    if (name.size() < form.size() || name.size() == form.size() + 1) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char want = i < form.size() ? form[i] : i == form.size() ? '-' : '0';
        bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
        if (want == '0' ? !digit : name[i] != want) return false;
    }
    return true;
}

}  // namespace

void save_snapshot(Controller& c) {
    c.io.files->replace(menu_file_name(c.board.Alarmed_sensor_events), encode_menu_file(c.screen.pages[0]));
    LogState& l = c.log;
    if (l.Archive_name.empty() && c.alarm.Alarm_level_flag > 0) {
        l.Archive_flag = 1;
        l.Archive_name = archive_moment(c);
    }
}

void delete_snapshots(Controller& c) {
    c.io.files->remove_matching("menu", ".log");
    // Snapshots that a directory which cannot be written keeps are kept for
    // the archive too.
    if (!c.io.files->directory_writable()) return;
    c.log.Archive_flag = 0;
    c.log.Archive_name.clear();
}

void archive_snapshots(Controller& c) {
    LogState& l = c.log;
    Files& files = *c.io.files;
    if (l.Archive_flag == 0) return;
    // Said once a lock, in the system log alone.
    auto not_kept = [&] {
        system_log(c, LogSeverity::error,
                   std::string("archive: ") + fault_text(files.last_fault()) + ", an alarm's snapshots are not kept");
    };
    if (!files.make_folder(Archive_folder)) return not_kept();
    std::vector<std::string> kept = files.folders_in(Archive_folder);
    std::erase_if(kept, [](const std::string& name) { return !archive_name(name); });
    const std::string moment = l.Archive_name.empty() ? archive_moment(c) : l.Archive_name;
    std::string name = moment;
    // A moment that has its folder already (the clock was set back) gets
    // a number after it.
    for (int n = 2; std::find(kept.begin(), kept.end(), name) != kept.end(); ++n)
        name = moment + "-" + std::to_string(n);
    const std::string folder = std::string(Archive_folder) + "/" + name;
    if (!files.make_folder(folder)) return not_kept();
    int copied = 0;
    bool whole = files.copy_matching("menu", ".log", Menu_file_bytes, folder, copied);
    if (!whole) not_kept();
    if (copied == 0) {
        files.remove_folder(folder);
        return;
    }
    kept.push_back(name);
    std::sort(kept.begin(), kept.end());
    for (size_t i = 0; i + Archive_most < kept.size(); ++i)
        files.remove_folder(std::string(Archive_folder) + "/" + kept[i]);
}
