// HOUSE.LOG, its printer copy, the log view and the fresh start of the logs.
#include "clock/timecalc.h"
#include "console/numtext.h"
#include "console/screen.h"
#include "health/health.h"
#include "health/publisher.h"
#include "logging/logging.h"
#include "serial/serial_link.h"
#include "state/controller.h"
#include "temperature/temperature.h"

namespace {
const char* const Crlf = "\r\n";
}  // namespace

void set_event_text(Controller& c, const std::string& text) { c.log.Event_text = text; }

void log_event(Controller& c, Event event) {
    event.test = test_modes(c);
    const std::string& text = event.text;
    set_event_text(c, text);
    std::string time = time_text(c);
    std::string date = date_text(c);

    std::string line = time + "  ";
    if (c.log.Printer_flag == 1 && c.io.printer)
        note_device(c, "printer", c.io.printer->print(time + "  " + date + "    " + text + Crlf));
    if (c.test.Log_lights_flag == 1 && c.test.Auto_test_flag == 1) line += "(" + number_text(c.test.Test_ticks) + ")  ";
    if (c.test.Log_lights_flag == 1) line += "[" + number_text(c.schedule.Random_adjust) + "]   ";
    line += date + "    " + text + Crlf;
    // The line goes out whole and reaches the disk before the call returns,
    // so a power cut never loses or tears a logged event.
    c.io.files->append(House_log, line, true);
    if (c.publisher) c.publisher->event_logged(time, date, event);
    record_event(c, event);

    send_event_line(c, text);
}

void toggle_printer(Controller& c) { c.log.Printer_flag = static_cast<int16_t>(1 - c.log.Printer_flag); }

void request_log_view(Controller& c) { c.log.View_log_flag = 1; }

void view_log(Controller& c) {
    clear_screen(c);
    present_screen(c);
    // The lister runs as long as its reader likes; the supervisor waits.
    if (c.io.supervisor) c.io.supervisor->away();
    if (c.io.shell) c.io.shell->run("list house.log");
    if (c.io.console) c.io.console->invalidate();
    clear_screen(c);
    c.log.View_log_flag = 0;
}

void start_new_logs(Controller& c) {
    c.io.files->remove(House_log);
    std::string time = time_text(c);
    std::string date = date_text(c);
    Event first = event_of(EventText::new_logs);
    first.test = test_modes(c);
    c.io.files->append(House_log, time + "  " + date + "    " + first.text + Crlf, true);
    if (c.publisher) c.publisher->event_logged(time, date, first);
    restart_alarm_record(c);
    c.io.files->remove(Temp_log_file);
    c.io.files->append(Temp_log_file, quoted("Ref: basement, 1st floor, 2nd floor, outside.") + Crlf, true);
    delete_snapshots(c);
}
