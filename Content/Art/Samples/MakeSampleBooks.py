#!/usr/bin/env python3
"""Writes the app's three sample books (5, 6 and 12 pages) as text resources into
Content/Settings.json: each a book record whose pages are page records holding a Base64 PNG.
The pages are 1600 x 1200, wider than the page the editor stores, so the editor scales them down
on opening. Each page is a pale background of its book with a band whose height marks the page
number, so that a page and its preview can be told apart. Run it again after changing a book."""
import base64
import json
import os
import struct
import zlib

WIDTH, HEIGHT = 1600, 1200
BOOKS = [
    ("Samples/Sample5", 5, (255, 236, 200), (220, 90, 60)),
    ("Samples/Sample6", 6, (214, 240, 255), (40, 110, 200)),
    ("Samples/Sample12", 12, (226, 250, 214), (60, 150, 70)),
]


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def page_picture(index, count, background, band):
    back = bytes(background) * WIDTH
    stripe = bytes(background) * 200 + bytes(band) * (WIDTH - 400) + bytes(background) * 200
    top = 100 + index * (HEIGHT - 300) // count
    rows = [stripe if top <= y < top + 100 else back for y in range(HEIGHT)]
    return base64.b64encode(png(rows)).decode("ascii")


def book_text(count, background, band):
    pages = [json.dumps({"pageNumber": i, "picture": page_picture(i, count, background, band)}, separators=(",", ":")) for i in range(count)]
    return json.dumps({"pageCount": count, "pages": pages}, separators=(",", ":"))


def main():
    settings_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Settings.json")
    with open(settings_path) as f:
        settings = json.load(f)
    resources = [r for r in settings.get("resources", []) if not r.get("path", "").startswith("Samples/")]
    for path, count, background, band in BOOKS:
        resources.append({"path": path, "class": "TextAsset", "fields": {"m_Name": path.split("/")[-1], "m_Script": book_text(count, background, band)}})
    settings["resources"] = resources
    with open(settings_path, "w") as f:
        f.write("{\n  \"objects\": [\n")
        f.write(",\n".join("    " + json.dumps(o) for o in settings["objects"]))
        f.write("\n  ],\n  \"resources\": [\n")
        f.write(",\n".join("    " + json.dumps(r) for r in resources))
        f.write("\n  ]\n}\n")


if __name__ == "__main__":
    main()
