// MENU<n>.LOG: memory images of the status page.
#include "core/controller.h"
#include "platform/files.h"

std::string snapshot_name(int n) { return "menu" + std::to_string(n) + ".log"; }

void save_snapshot(Controller& c) {
    // Signature, segment 0xB800, offset 0, length 4000, the image, end byte.
    static const char header[7] = {'\xFD', '\x00', '\xB8', '\x00', '\x00', '\xA0', '\x0F'};
    std::string bytes(header, sizeof header);
    const PageImage& page = c.screen.pages[0];
    bytes.append(reinterpret_cast<const char*>(page.data()), page.size());
    bytes.push_back('\x1A');
    files::replace(snapshot_name(c.board.Alarmed_sensor_events), bytes);
}

void delete_snapshots(Controller&) { files::remove_matching("menu", ".log"); }
