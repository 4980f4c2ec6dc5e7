#!/usr/bin/env python3
"""Draws the pictures of the menu's help pages into this folder as SVG files (the data builder
rasterises them): what the child does on each page of the editor, shown with the app's own
pieces (tools, stamps, buttons) on a sheet of paper. Run it again after changing a drawing:
    python3 Content/Art/Menu/draw_pages.py
Only the standard library is used, and equal drawings give equal bytes."""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from svgparts import OUTLINE, piece, sheet, stroke, svg  # noqa: E402

W, H = 640, 400


def draw():
    # A page with a rainbow of lines, the pencil finishing the last one.
    body = sheet(70, 40, 500, 320)
    body += stroke("M120 280 C170 120 230 120 270 230 S360 330 400 190", "#F47C7C", 16)
    body += stroke("M130 310 C190 170 250 170 290 260 S380 350 430 220", "#FFD166", 12)
    body += stroke("M140 336 C210 220 270 220 310 290 S400 360 450 250", "#7FB3E0", 10)
    body += piece("Tools/Pencil", 470, 190, 150, 20)
    return body


def stamp():
    body = sheet(70, 40, 500, 320)
    body += piece("Stamps/Star", 170, 130, 110, -14)
    body += piece("Stamps/Heart", 320, 250, 110, 10)
    body += piece("Stamps/Flower", 440, 130, 110, 18)
    body += piece("Stamps/Fish", 190, 280, 90, -6)
    body += piece("Tools/Stamp", 520, 300, 130, -12)
    # Little marks of the tap that put the last stamp down.
    body += '<path d="M545 205 L558 190 M565 222 L585 214 M528 196 L530 176" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>\n' % OUTLINE
    return body


def colour():
    body = sheet(70, 40, 500, 320)
    # A house half filled with paint, the paint pot tipping over it.
    body += '<path d="M170 320 L170 200 L260 130 L350 200 L350 320 Z" fill="#F6A5C0" stroke="%s" stroke-width="5" stroke-linejoin="round"/>\n' % OUTLINE
    body += '<path d="M150 210 L260 120 L370 210" fill="none" stroke="%s" stroke-width="8" stroke-linecap="round" stroke-linejoin="round"/>\n' % OUTLINE
    body += '<rect x="235" y="250" width="50" height="70" rx="8" fill="#FFD166" stroke="%s" stroke-width="5"/>\n' % OUTLINE
    body += '<circle cx="120" cy="100" r="32" fill="#FFD166" stroke="%s" stroke-width="5"/>\n' % OUTLINE
    # The swatches to pick a colour from.
    for i, tint in enumerate(["#F47C7C", "#FFB347", "#FFD166", "#7BC67B", "#7FB3E0", "#B39DDB"]):
        body += '<circle cx="%d" cy="378" r="20" fill="%s" stroke="%s" stroke-width="4"/>\n' % (150 + i * 68, tint, OUTLINE)
    body += '<circle cx="150" cy="378" r="27" fill="none" stroke="#FFFFFF" stroke-width="5"/>\n'
    body += piece("Tools/Paint", 470, 170, 150, -24)
    return body


def turn_pages():
    # An open book: the right page lifting over towards the left.
    body = sheet(60, 60, 260, 290, "#FFFFFF", 14)
    body += sheet(320, 60, 260, 290, "#FFFFFF", 14)
    body += piece("Stamps/Sun", 190, 170, 120)
    body += piece("Stamps/Tree", 450, 200, 150)
    body += '<path d="M320 62 C400 40 470 60 520 110 C470 150 400 300 330 348 Z" fill="#F3F0FA" stroke="%s" stroke-width="5" stroke-linejoin="round"/>\n' % OUTLINE
    body += '<path d="M470 90 C430 110 400 170 372 260" fill="none" stroke="#D9D2EA" stroke-width="6" stroke-linecap="round"/>\n'
    body += piece("Buttons/Previous", 80, 370, 70)
    body += piece("Buttons/Next", 560, 370, 70)
    return body


def play():
    # The book's pages flipping by one after the other, the play button in front.
    body = ""
    for i, (fill, art) in enumerate([("#FFF4D6", "Stamps/Moon"), ("#E4F4FF", "Stamps/Cloud"), ("#FFFFFF", "Stamps/Cat")]):
        x, y = 110 + i * 60, 40 + i * 40
        body += sheet(x, y, 330, 250, fill)
        body += piece(art, x + 165, y + 125, 140, (i - 1) * 6)
    body += '<path d="M560 120 C600 160 600 240 560 280 M590 100 C640 160 640 240 590 300" fill="none" stroke="%s" stroke-width="6" stroke-linecap="round"/>\n' % OUTLINE
    body += piece("Buttons/Play", 560, 340, 110)
    return body


def share():
    # The finished page travels as a printed sheet and as a letter.
    body = sheet(60, 50, 280, 210)
    body += piece("Stamps/House", 200, 160, 150)
    body += stroke("M360 160 C400 150 420 150 450 160", "#FFFFFF", 8)
    body += '<path d="M440 146 L462 162 L440 178" fill="none" stroke="%s" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>\n' % OUTLINE
    # A printed sheet with small lines of text and a little copy of the picture.
    body += sheet(470, 40, 130, 180, "#FFFFFF", 8)
    body += piece("Stamps/House", 535, 110, 80)
    body += '<path d="M490 175 L580 175 M490 195 L560 195" fill="none" stroke="#B8B3CC" stroke-width="6" stroke-linecap="round"/>\n'
    # A letter.
    body += '<rect x="420" y="260" width="190" height="120" rx="12" fill="#FFE08A" stroke="%s" stroke-width="5"/>\n' % OUTLINE
    body += '<path d="M424 266 L515 330 L606 266" fill="none" stroke="%s" stroke-width="5" stroke-linejoin="round"/>\n' % OUTLINE
    body += piece("Stamps/Heart", 515, 345, 40)
    body += piece("Buttons/Export", 210, 330, 100)
    return body


PAGES = {"Draw": draw, "Stamp": stamp, "Colour": colour, "TurnPages": turn_pages, "Play": play, "Share": share}


def main():
    for name, drawing in PAGES.items():
        with open(os.path.join(HERE, name + ".svg"), "w") as f:
            f.write(svg(W, H, drawing(), (W * 2, H * 2)))
        with open(os.path.join(HERE, name + ".json"), "w") as f:
            json.dump({"sprite": {}}, f)
            f.write("\n")


if __name__ == "__main__":
    main()
