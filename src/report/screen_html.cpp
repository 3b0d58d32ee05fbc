// A snapshot drawn cell for cell: runs of one attribute in one span, each
// attribute a class of its own ("a" and the byte in hexadecimal).
#include <cmath>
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

// On paper a snapshot's black background is left white and its colours
// darkened to read on it.
const char* const Print_palette[16] = {"#FFFFFF", "#0000AA", "#006400", "#006666", "#AA0000", "#880088",
                                       "#7A3E00", "#333333", "#555555", "#2222CC", "#006400", "#006666",
                                       "#B00000", "#880088", "#6B5200", "#000000"};

double channel(int c) {
    double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

int hex_channel(const char* hex, int i) { return std::stoi(std::string(hex + 1 + 2 * i, 2), nullptr, 16); }

double luminance(const int rgb[3]) {
    return 0.2126 * channel(rgb[0]) + 0.7152 * channel(rgb[1]) + 0.0722 * channel(rgb[2]);
}

// The foreground as shown: the adapter's colour, lightened (on a dark
// background) or darkened just enough to be read at 4.5:1. Text in its
// background's colour stays hidden, as the controller meant it.
std::string readable(const char* fg, const char* bg) {
    if (std::string(fg) == bg) return fg;
    int f[3], b[3];
    for (int i = 0; i < 3; ++i) f[i] = hex_channel(fg, i), b[i] = hex_channel(bg, i);
    double lb = luminance(b);
    int target = lb < 0.18 ? 255 : 0;
    int c[3] = {f[0], f[1], f[2]};
    for (int step = 0; step <= 20; ++step) {
        for (int i = 0; i < 3; ++i) c[i] = static_cast<int>(std::lround(f[i] + (target - f[i]) * step / 20.0));
        double lf = luminance(c);
        if ((std::max(lf, lb) + 0.05) / (std::min(lf, lb) + 0.05) >= 4.5) break;
    }
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c[0], c[1], c[2]);
    return text;
}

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
                if (ch >= 0x20 && ch < 0x7F)
                    append_escaped(out, std::string_view(reinterpret_cast<const char*>(&ch), 1));
                else out += "<i>" + cp437_to_utf8(ch) + "</i>";
            }
            out += "</span>";
        }
        if (row < Screen_rows) out += '\n';
    }
    return out + "</pre>";
}

std::string screen_styles(const std::vector<Snapshot>& snapshots, const std::vector<Snapshot>& more) {
    std::set<uint8_t> used;
    for (const auto* shots : {&snapshots, &more})
        for (const Snapshot& s : *shots)
            for (int i = 1; i < Page_bytes; i += 2) used.insert(s.page[i]);
    std::string css, blinking, paper;
    for (uint8_t a : used) {
        std::string name = class_of(a);
        const char* bg = Palette[background_of(a)];
        css.append(".").append(name).append("{color:").append(readable(Palette[foreground_of(a)], bg));
        css.append(";background:").append(bg).append("}\n");
        if (background_of(a) == 0)
            paper.append(".")
                .append(name)
                .append("{color:")
                .append(Print_palette[foreground_of(a)])
                .append(";background:#FFFFFF}");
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
    if (!paper.empty()) css += "@media print{pre.screen{background:#FFFFFF;border:1px solid #555}" + paper + "}\n";
    return css;
}
