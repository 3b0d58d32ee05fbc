/*
 * Passes fresh temperature readings to the publisher when one is set.
 */
#include "health/publisher.h"
#include "state/controller.h"

void publish_temperatures(Controller& c) {
    if (c.publisher) c.publisher->temperatures_read(c);
}
