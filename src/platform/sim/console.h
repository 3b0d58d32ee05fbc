#pragma once
// A screen that shows nothing and counts the frames it is given.
#include "page/page.h"
#include "platform/console.h"

namespace sim {

class NullConsole : public Console {
public:
    void present(const PageImage&) override { ++frames; }
    void invalidate() override {}
    long frames = 0;
};

}  // namespace sim
