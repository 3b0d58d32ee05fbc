// MENU<n>.LOG: memory images of the status page.
#include "logging/logging.h"
#include "page/menu_file.h"
#include "state/controller.h"

void save_snapshot(Controller& c) {
    c.io.files->replace(menu_file_name(c.board.Alarmed_sensor_events), encode_menu_file(c.screen.pages[0]));
}

void delete_snapshots(Controller& c) { c.io.files->remove_matching("menu", ".log"); }
