/*
 * Passes the temperatures to the publisher, and does nothing without one.
 */
#include "core/controller.h"
#include "core/publisher.h"

void publish_temperatures(Controller& c) {
    if (c.publisher) c.publisher->temperatures_read(c);
}
