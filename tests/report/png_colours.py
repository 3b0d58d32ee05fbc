#!/usr/bin/env python3
"""png_colours.py FILE RRGGBB...: prints, for each colour, how many pixels of
the 8-bit RGB or RGBA PNG FILE are within 8 per channel of it, one count a line.
png_colours.py --bands FILE RRGGBB: prints how many separate runs of pixel
rows hold at least 100 pixels of that colour at any brightness (a thin line
drawn on black comes out dimmed), such as the underscores of a text row."""
import struct
import sys
import zlib


def pixels(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG")
    at, idat, width, height, kind = 8, b"", 0, 0, 0
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or kind not in (2, 6) or interlace:
                raise SystemExit("unsupported PNG layout")
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
    step = 3 if kind == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind_of_filter, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind_of_filter == 1:
                row[i] = (row[i] + left) & 255
            elif kind_of_filter == 2:
                row[i] = (row[i] + up) & 255
            elif kind_of_filter == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind_of_filter == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                row[i] = (row[i] + pred) & 255
        rows.append(row)
        previous = row
    return rows, step


def dimmed(rgb, colour):
    top = max(colour)
    k = max(rgb) / top if top else 0
    return k >= 0.15 and all(abs(a - k * b) <= 12 for a, b in zip(rgb, colour))


def bands(path, hex_colour):
    rows, step = pixels(path)
    colour = tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))
    count, inside = 0, False
    for row in rows:
        n = sum(1 for i in range(0, len(row), step) if dimmed((row[i], row[i + 1], row[i + 2]), colour))
        if n >= 100 and not inside:
            count += 1
        inside = n >= 100
    print(count)


def main():
    if sys.argv[1] == "--bands":
        bands(sys.argv[2], sys.argv[3])
        return
    rows, step = pixels(sys.argv[1])
    wanted = [tuple(int(c[i:i + 2], 16) for i in (0, 2, 4)) for c in sys.argv[2:]]
    counts = [0] * len(wanted)
    seen = {}
    for row in rows:
        for i in range(0, len(row), step):
            rgb = (row[i], row[i + 1], row[i + 2])
            seen[rgb] = seen.get(rgb, 0) + 1
    for rgb, n in seen.items():
        for k, w in enumerate(wanted):
            if all(abs(a - b) <= 8 for a, b in zip(rgb, w)):
                counts[k] += n
    for n in counts:
        print(n)


main()
