#!/usr/bin/env python3
"""Draws the pictures of the menu's library page into this folder as SVG files (the data builder
rasterises them at twice their points, the tablet's pixels): a slot's place, where a kept book's
pages show and which stays a soft empty place while no book is kept there; the frame round each
slot (the scene tints it, red for the slot a new book takes); the badge of a kept book; the shelf
boards the slots stand on. Run it again after changing a drawing:
    python3 Content/Art/Library/draw_library.py
Only the standard library is used, and equal drawings give equal bytes."""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from svgparts import OUTLINE, piece, svg  # noqa: E402


def place():
    # The slot's 200 x 150 points: a cream card with a dashed edge and an open book drawn in soft
    # lines; a kept book's pages cover its middle, so only the cream shows round them.
    body = '<rect x="2" y="2" width="196" height="146" rx="12" fill="#FFF6E6"/>\n'
    body += ('<rect x="16" y="16" width="168" height="118" rx="10" fill="none" stroke="#E9CBA4" stroke-width="3" '
             'stroke-dasharray="9 7" stroke-linecap="round"/>\n')
    body += '<path d="M100 48 L100 112" fill="none" stroke="#E0B68A" stroke-width="4" stroke-linecap="round"/>\n'
    body += ('<path d="M52 52 C70 45 86 46 100 53 C114 46 130 45 148 52 L148 110 C130 103 114 104 100 111 '
             'C86 104 70 103 52 110 Z" fill="#FCE9D2" stroke="#E0B68A" stroke-width="4" stroke-linejoin="round"/>\n')
    body += '<path d="M62 66 C72 62 82 62 90 66 M62 80 C72 76 82 76 90 80 M110 66 C118 62 128 62 138 66" fill="none" stroke="#EBCDA8" stroke-width="3" stroke-linecap="round"/>\n'
    return svg(200, 150, body)


def frame():
    # A picture frame of 64 x 64 points, sliced by the scene to the slot's size: a light wooden
    # band between dark edges, its middle open. Tinted, the band takes the tint.
    body = ('<path fill-rule="evenodd" fill="#F6E2C4" stroke="%s" stroke-width="2.5" stroke-linejoin="round" '
            'd="M14 1.5 L50 1.5 C57 1.5 62.5 7 62.5 14 L62.5 50 C62.5 57 57 62.5 50 62.5 L14 62.5 C7 62.5 1.5 57 1.5 50 '
            'L1.5 14 C1.5 7 7 1.5 14 1.5 Z M14 10 C11.8 10 10 11.8 10 14 L10 50 C10 52.2 11.8 54 14 54 L50 54 '
            'C52.2 54 54 52.2 54 50 L54 14 C54 11.8 52.2 10 50 10 Z"/>\n' % OUTLINE)
    body += '<path d="M14 5 L50 5" fill="none" stroke="#FFFFFF" stroke-width="2" stroke-linecap="round" stroke-opacity="0.8"/>\n'
    return svg(64, 64, body)


def badge():
    # The sticker of a kept book: a star on a round pink rosette.
    body = '<circle cx="32" cy="32" r="28" fill="#F6A5C0" stroke="%s" stroke-width="4"/>\n' % OUTLINE
    body += '<circle cx="32" cy="32" r="20" fill="#FFF4F8" stroke="#E98AAE" stroke-width="2.5"/>\n'
    body += piece("Stamps/Star", 32, 33, 34)
    return svg(64, 64, body)


def board():
    # A shelf board of 64 x 24 points, its ends rounded, sliced by the scene to the shelf's
    # length: the light top a slot stands on, the darker front edge below it.
    body = '<rect x="1.5" y="1.5" width="61" height="21" rx="6" fill="#B97F48" stroke="%s" stroke-width="2.5"/>\n' % OUTLINE
    body += '<path d="M7.5 3 L56.5 3 C59 3 61 5 61 7.5 L61 15 L3 15 L3 7.5 C3 5 5 3 7.5 3 Z" fill="#D9A066"/>\n'
    body += '<path d="M9 6 L55 6" fill="none" stroke="#E8BB84" stroke-width="2" stroke-linecap="round"/>\n'
    body += '<path d="M3 15 L61 15" fill="none" stroke="%s" stroke-width="1.5" stroke-opacity="0.35"/>\n' % OUTLINE
    return svg(64, 24, body)


# Each drawing with its import settings. The builder rasterises a drawing at twice its points, so
# the sliced ones give their borders in those pixels and count 200 of them a unit: a border keeps
# its points on the canvas.
PICTURES = {
    "Place": (place, {"sprite": {}}),
    "Frame": (frame, {"sprite": {"border": [32, 32, 32, 32], "pixelsPerUnit": 200}}),
    "Badge": (badge, {"sprite": {}}),
    "Board": (board, {"sprite": {"border": [24, 0, 24, 0], "pixelsPerUnit": 200}}),
}


def main():
    for name, (drawing, settings) in PICTURES.items():
        with open(os.path.join(HERE, name + ".svg"), "w") as f:
            f.write(drawing())
        with open(os.path.join(HERE, name + ".json"), "w") as f:
            json.dump(settings, f)
            f.write("\n")


if __name__ == "__main__":
    main()
