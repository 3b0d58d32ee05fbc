#pragma once
// Text pages of the console: page 0 is the status screen, 2..4 the help
// pages. Each is an 80x25 image of (character, attribute) pairs, exactly as a
// colour text adapter holds it. With them the page written, the page on
// view, the cursor and the colour.
#include <array>

#include "page/attribute.h"
#include "page/page.h"

constexpr int Page_count = 5;

struct Screen {
    std::array<PageImage, Page_count> pages{};
    int write_page = 0;
    int view_page = 0;
    PageCursor cursor;
    int colour = Colour::grey;  // 0..15, +16 blinks
    Screen();
};
