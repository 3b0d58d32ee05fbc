#pragma once
// Text console: shows one 80x25 page image of (character, attribute) pairs.
// The controller keeps the pages itself (console/screen.h); a console only
// presents the page on view, as fast as it likes, after each change.
#include <optional>

#include "page/page.h"

class Console {
public:
    virtual ~Console() = default;
    // Bring the terminal in line with `page` (the page on view).
    virtual void present(const PageImage& page) = 0;
    // Forget what the terminal shows, so the next present() redraws in full
    // (after another program has used the terminal).
    virtual void invalidate() = 0;
    // From the next present() on, show the cursor at `at` (where a line is
    // being typed), or keep it hidden (nullopt, the default).
    virtual void set_cursor(std::optional<PageCursor> at) { (void)at; }
    // False while the last present() has not put the page before the
    // user's eyes: a terminal too small for it shows a notice instead, or
    // has not taken the frame yet.
    virtual bool page_on_view() const { return true; }
};
