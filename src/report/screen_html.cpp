// A snapshot drawn cell for cell: runs of one attribute in one span, each
// attribute a class of its own ("a" and the byte in hexadecimal).
#include <cstdio>
#include <set>

#include "page/attribute.h"
#include "page/cp437.h"
#include "report/report.h"

namespace {

// The colour text adapter's sixteen colours; the background takes the
// first eight.
const char* const Palette[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                                 "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                                 "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

std::string class_of(uint8_t attribute) {
    char name[8];
    std::snprintf(name, sizeof name, "a%02X", attribute);
    return name;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
    for (char ch : text) {
        unsigned char byte = static_cast<unsigned char>(ch);
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (byte >= 0x20 && byte < 0x7F) out += ch;
                else out += cp437_to_utf8(byte);
        }
    }
}

std::string screen_html(const PageImage& page) {
    std::string out = "<pre class=\"screen\">";
    for (int row = 1; row <= Screen_rows; ++row) {
        int col = 1;
        while (col <= Screen_cols) {
            uint8_t attribute = page[cell_offset(row, col) + 1];
            out += "<span class=\"" + class_of(attribute) + "\">";
            for (; col <= Screen_cols && page[cell_offset(row, col) + 1] == attribute; ++col) {
                uint8_t ch = page[cell_offset(row, col)];
                // Glyphs outside ASCII keep the width of one cell whatever
                // font draws them, so the columns stay aligned.
                if (ch >= 0x20 && ch < 0x7F) append_escaped(out, std::string_view(reinterpret_cast<const char*>(&ch), 1));
                else out += "<i>" + cp437_to_utf8(ch) + "</i>";
            }
            out += "</span>";
        }
        if (row < Screen_rows) out += '\n';
    }
    return out + "</pre>";
}

std::string screen_styles(const std::vector<Snapshot>& snapshots) {
    std::set<uint8_t> used;
    for (const Snapshot& s : snapshots)
        for (int i = 1; i < Page_bytes; i += 2) used.insert(s.page[i]);
    std::string css, blinking;
    for (uint8_t a : used) {
        std::string name = class_of(a);
        css.append(".").append(name).append("{color:").append(Palette[foreground_of(a)]);
        css.append(";background:").append(Palette[background_of(a)]).append("}\n");
        if (!blinks(a)) continue;
        if (!blinking.empty()) blinking.append(",");
        blinking.append(".screen .").append(name);
    }
    if (!blinking.empty()) {
        css += blinking + "{animation:blink 1.07s step-end infinite}\n";
        // Without animation (and on paper) blinking text stays in its colour,
        // marked by an underline.
        css += "@media (prefers-reduced-motion:reduce),print{" + blinking +
               "{animation:none;text-decoration:underline}}\n";
    }
    return css;
}
