/*
 * Hands the controller to the publisher after temperature readings, if one is wired in.
 */
#include "core/controller.h"

void publish_temperatures(Controller& c) {
    if (c.publisher) c.publisher->temperatures_read(c);
}
