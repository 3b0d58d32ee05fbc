// The season of the date, and the nightly check whether it has changed.
#include "clock/timecalc.h"
#include "schedule/schedule.h"
#include "state/controller.h"

void determine_season(Controller& c) {
    std::string date = date_text(c);
    int month = (date[0] - '0') * 10 + (date[1] - '0');
    if (month == 1) c.core.Season = "-Winter-";
    if (month > 1) c.core.Season = "-Spring-";
    if (month > 4) c.core.Season = "-Summer-";
    if (month > 7) c.core.Season = "-Fall-";
    if (month > 10) c.core.Season = "-Winter-";
}

void check_season(Controller& c) {
    determine_season(c);
    if (c.core.Season != c.core.Season_in_use) c.core.Season_changed = true;
}
