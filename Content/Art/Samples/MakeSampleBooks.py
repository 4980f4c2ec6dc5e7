#!/usr/bin/python3
"""Writes the app's three sample books (5, 6 and 12 pages) as text resources into
Content/Settings.json: each a book record whose pages are page records holding a Base64 PNG.

Each book is a little picture story drawn with the app's own pieces (stamps, in the rounded
pastel style with dark outlines) on a landscape of its own, and no two pages of a book are the
same picture. The pages are 1600 x 1200, wider than the page the editor stores, so the editor
scales them down on opening. The pages are composed as SVG and rasterised with librsvg through
its GObject bindings (Debian's python3-gi and gir1.2-rsvg-2.0), hence the system's Python:
    /usr/bin/python3 Content/Art/Samples/MakeSampleBooks.py
Run it again after changing a book."""
import base64
import json
import math
import os
import struct
import sys
import zlib

import gi

gi.require_version("Rsvg", "2.0")
from gi.repository import Rsvg  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from svgparts import OUTLINE, fmt, piece, svg  # noqa: E402

WIDTH, HEIGHT = 1600, 1200
# Drawing units of a page: half its pixels.
W, H = 800, 600


def landscape(sky, ground, hill):
    return ('<rect width="%d" height="%d" fill="%s"/>\n' % (W, H, sky) +
            '<path d="M0 430 C150 380 300 400 420 440 C560 480 690 420 800 400 L800 600 L0 600 Z" fill="%s"/>\n' % hill +
            '<path d="M0 480 C200 450 380 470 520 500 C640 525 720 510 800 490 L800 600 L0 600 Z" fill="%s" '
            'stroke="%s" stroke-width="4"/>\n' % (ground, OUTLINE))


def sea(depth):
    """Under the sea: the deeper the page, the darker the water."""
    top = "#%02X%02X%02X" % (int(170 - 30 * depth), int(222 - 40 * depth), int(246 - 20 * depth))
    return ('<rect width="%d" height="%d" fill="%s"/>\n' % (W, H, top) +
            '<path d="M0 520 C120 500 260 530 400 515 C540 500 680 530 800 510 L800 600 L0 600 Z" fill="#F3D9A4" '
            'stroke="%s" stroke-width="4"/>\n' % OUTLINE)


def weed(x, height, tint="#7BC67B"):
    path = "M%d 540 C%d %d %d %d %d %d" % (x, x - 20, 540 - height // 3, x + 20, 540 - 2 * height // 3, x, 540 - height)
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="16" stroke-linecap="round"/>\n'
            '<path d="%s" fill="none" stroke="%s" stroke-width="9" stroke-linecap="round"/>\n' % (path, OUTLINE, path, tint))


def bubbles(seed, count):
    out = ""
    for i in range(count):
        x = 80 + (seed * 97 + i * 173) % 640
        y = 60 + (seed * 61 + i * 131) % 380
        r = 8 + (seed + i * 7) % 12
        out += '<circle cx="%d" cy="%d" r="%d" fill="#FFFFFF" fill-opacity="0.6" stroke="%s" stroke-width="3"/>\n' % (x, y, r, OUTLINE)
    return out


def cats_day():
    """The cat's day, from the sunrise to the moon."""
    pages = []
    grass, hill = "#A8D99C", "#C9E8C0"
    # 1: the sun comes up behind the house; the cat wakes.
    pages.append(landscape("#FFE9D6", grass, hill) + piece("Stamps/Sun", 640, 330, 150) +
                 piece("Stamps/House", 250, 390, 260) + piece("Stamps/Cat", 480, 470, 130))
    # 2: the cat smells the flowers.
    pages.append(landscape("#DDF0FF", grass, hill) + piece("Stamps/Sun", 660, 110, 130) +
                 "".join(piece("Stamps/Flower", 150 + i * 130, 500 - (i % 2) * 30, 100, (i - 2) * 8) for i in range(5)) +
                 piece("Stamps/Cat", 420, 360, 170, -6))
    # 3: a fish in the pond.
    pages.append(landscape("#DDF0FF", grass, hill) + piece("Stamps/Cloud", 180, 110, 170) +
                 '<ellipse cx="480" cy="500" rx="220" ry="60" fill="#7FB3E0" stroke="%s" stroke-width="5"/>\n' % OUTLINE +
                 piece("Stamps/Fish", 520, 495, 110, 12) + piece("Stamps/Cat", 180, 430, 170, 8) + piece("Stamps/Tree", 690, 340, 220))
    # 4: the cat and a heart under the tree.
    pages.append(landscape("#FFE0C2", grass, hill) + piece("Stamps/Tree", 230, 330, 320) +
                 piece("Stamps/Cat", 470, 450, 170) + piece("Stamps/Heart", 560, 300, 90, 12) + piece("Stamps/Heart", 640, 220, 60, -10))
    # 5: night: the moon and the stars, the cat asleep by the house.
    pages.append(landscape("#3F4A7A", "#6F8F7A", "#56707A") + piece("Stamps/Moon", 640, 120, 140) +
                 "".join(piece("Stamps/Star", 90 + i * 110, 80 + (i * 53) % 140, 50 + (i % 3) * 14, i * 11) for i in range(5)) +
                 piece("Stamps/House", 300, 390, 260) + piece("Stamps/Cat", 520, 490, 110, 80))
    return pages


def little_fish():
    """The little fish looks for a friend."""
    pages = []
    for i in range(6):
        body = sea(i / 5.0) + weed(90, 180) + weed(130, 120, "#9ED69A") + weed(700, 160) + bubbles(i + 1, 6)
        if i == 0:
            body += piece("Stamps/Fish", 400, 300, 220)
        elif i == 1:
            body += piece("Stamps/Fish", 250, 250, 170, -10) + piece("Stamps/Star", 560, 500, 110, 20)
        elif i == 2:
            body += piece("Stamps/Fish", 560, 220, 150, 8) + piece("Stamps/Flower", 300, 480, 120)
        elif i == 3:
            body += piece("Stamps/Fish", 260, 320, 160) + piece("Stamps/Fish", 560, 300, 120, -6)
        elif i == 4:
            body += piece("Stamps/Fish", 330, 300, 150, 6) + piece("Stamps/Fish", 470, 300, 150, -6) + piece("Stamps/Heart", 400, 170, 100)
        else:
            body += ('<path d="M0 120 C100 100 200 140 300 120 C400 100 500 140 600 120 C700 100 760 130 800 120" fill="none" '
                     'stroke="#FFFFFF" stroke-width="6" stroke-linecap="round"/>\n')
            body += piece("Stamps/Moon", 640, 60, 90) + piece("Stamps/Fish", 360, 380, 130, 80) + piece("Stamps/Fish", 470, 390, 110, 80)
        pages.append(body)
    return pages


def snow(seed, count):
    """Snowflakes scattered over the sky by a small fixed generator, so each page has its own."""
    out, state = "", seed * 7919 + 1
    for _ in range(count):
        state = (state * 1103515245 + 12345) % 2147483648
        x = 30 + state % 740
        state = (state * 1103515245 + 12345) % 2147483648
        y = 50 + state % 380
        out += '<circle cx="%d" cy="%d" r="%d" fill="#FFFFFF" stroke="%s" stroke-width="2"/>\n' % (x, y, 5 + x % 4, OUTLINE)
    return out


def round_the_year():
    """Twelve pages, one a month: the tree, the sky and the things around the house change."""
    pages = []
    skies = ["#E4EEF7", "#E8F1FA", "#DDF0FF", "#D6EEFF", "#CDEBFF", "#C4E6FF",
             "#C4E6FF", "#CDEBFF", "#FFE9C9", "#FFDDB8", "#E6E0F0", "#E0E6F2"]
    grounds = ["#FFFFFF", "#F2F7F2", "#C9E8B0", "#A8D99C", "#9ED69A", "#94D08F",
               "#A8D99C", "#B9DB8F", "#E5C77F", "#D9A866", "#EAEAF2", "#FFFFFF"]
    for month in range(12):
        body = landscape(skies[month], grounds[month], "#FFFFFF" if month in (0, 11) else "#C9E8C0")
        # The sun goes higher towards the middle of the year.
        height = math.sin(math.pi * (month + 0.5) / 12.0)
        body += piece("Stamps/Sun", 110 + month * 52, 300 - 210 * height, 110)
        body += piece("Stamps/House", 540, 400, 220)
        body += piece("Stamps/Tree", 220, 380, 240)
        if month in (0, 1, 11):
            body += snow(month + 1, 22)
        if 2 <= month <= 6:
            body += "".join(piece("Stamps/Flower", 80 + j * 90, 540 - (j % 2) * 20, 60, j * 9) for j in range(month - 1))
        if 5 <= month <= 8:
            body += piece("Stamps/Cat", 380, 500, 110 + (month - 5) * 10)
        if month in (3, 4, 9, 10):
            body += piece("Stamps/Cloud", 380 + (month % 3) * 60, 110, 160)
        if month in (8, 9, 10):
            body += "".join('<ellipse cx="%d" cy="%d" rx="14" ry="8" transform="rotate(%d %d %d)" fill="#E07A3C" stroke="%s" stroke-width="3"/>\n'
                            % (120 + i * 70, 520 + (i % 2) * 24, i * 40, 120 + i * 70, 520 + (i % 2) * 24, OUTLINE) for i in range(month - 6))
        if month == 11:
            body += piece("Stamps/Star", 540, 230, 70) + piece("Stamps/Heart", 660, 480, 80, -8)
        # The month's number in dots along the top edge, as a child counts them.
        body += "".join('<circle cx="%d" cy="24" r="8" fill="#F47C7C" stroke="%s" stroke-width="3"/>\n' % (30 + i * 26, OUTLINE)
                        for i in range(month + 1))
        pages.append(body)
    return pages


BOOKS = [("Samples/Sample5", cats_day), ("Samples/Sample6", little_fish), ("Samples/Sample12", round_the_year)]


def png(rgb_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rgb_rows)
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def page_picture(body):
    """The page's drawing rasterised to 1600 x 1200 and written as an RGB PNG in Base64."""
    handle = Rsvg.Handle.new_from_data(svg(W, H, body, (WIDTH, HEIGHT)).encode("utf-8"))
    picture = handle.get_pixbuf()
    assert (picture.get_width(), picture.get_height()) == (WIDTH, HEIGHT)
    pixels, stride, channels = picture.get_pixels(), picture.get_rowstride(), picture.get_n_channels()
    rows = []
    for y in range(HEIGHT):
        row = pixels[y * stride:y * stride + WIDTH * channels]
        rgb = bytearray(WIDTH * 3)
        for c in range(3):
            rgb[c::3] = row[c::channels]
        rows.append(bytes(rgb))
    return base64.b64encode(png(rows)).decode("ascii")


def book_text(pages):
    records = [json.dumps({"pageNumber": i, "picture": page_picture(body)}, separators=(",", ":")) for i, body in enumerate(pages)]
    return json.dumps({"pageCount": len(pages), "pages": records}, separators=(",", ":"))


def main():
    settings_path = os.path.join(HERE, "..", "..", "Settings.json")
    with open(settings_path) as f:
        settings = json.load(f)
    resources = [r for r in settings.get("resources", []) if not r.get("path", "").startswith("Samples/")]
    for path, story in BOOKS:
        resources.append({"path": path, "class": "TextAsset", "fields": {"m_Name": path.split("/")[-1], "m_Script": book_text(story())}})
    settings["resources"] = resources
    with open(settings_path, "w") as f:
        f.write("{\n  \"objects\": [\n")
        f.write(",\n".join("    " + json.dumps(o) for o in settings["objects"]))
        f.write("\n  ],\n  \"resources\": [\n")
        f.write(",\n".join("    " + json.dumps(r) for r in resources))
        f.write("\n  ]\n}\n")


if __name__ == "__main__":
    main()
