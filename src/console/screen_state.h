#pragma once
// The console's text pages: page 0 is the status screen, 2..4 the help
// pages, each an 80x25 image of (character, attribute) pairs as a colour
// text adapter holds it; the page written, the page on view, the cursor
// and the colour.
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
