#!/usr/bin/env python3
"""Draws the animated character's frames into "Frames/" beside this file as SVG pictures, in the
style of the app's icons: rounded pastel shapes with dark outlines. The data builder rasterises
each one (librsvg) into a texture and a sprite.

Each motion (Idle, Wave, Point, Jump) has a few frames; a frame is the same child in a different
pose, and its shirt has a flat colour of its own, so that a frame can be told from the others by
the colour at the figure's middle. Run it again after changing a drawing:
    python3 Content/Art/Characters/draw_frames.py
Only the standard library is used, and equal drawings give equal bytes.
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
# The drawing's units; the picture is twice as many pixels, with the old frames' 3 : 4 shape.
WIDTH, HEIGHT = 96, 128
OUTLINE = "#4B4E6D"
SKIN = "#FACDA0"
CHEEK = "#F6A5C0"
HAIR = "#A0674B"
TROUSERS = "#8FA8D8"
SHOES = "#6F7396"

# Per motion: (shirt colour, [(left arm angle, right arm angle, lift)] per frame). Angles are in
# degrees from straight down, turning outwards; the lift raises the whole child (a jump).
MOTIONS = {
    "Idle": [((230, 60, 60), (12, 12, 0)), ((200, 40, 40), (16, 16, 2))],
    "Wave": [((60, 170, 60), (12, 150, 0)), ((40, 140, 40), (12, 120, 0)), ((90, 200, 90), (12, 170, 0))],
    "Point": [((60, 90, 220), (12, 60, 0)), ((40, 60, 180), (12, 90, 0)), ((110, 140, 240), (12, 100, 0))],
    "Jump": [((240, 180, 30), (40, 40, 0)), ((200, 140, 20), (150, 150, 4)), ((250, 220, 90), (120, 120, 2))],
}


def number(value):
    text = "%.2f" % value
    return text.rstrip("0").rstrip(".") if "." in text else text


def arm(x, y, angle, side):
    """An arm from the shoulder (x, y) as an outlined round stroke with a hand at its end."""
    turn = math.radians(angle) * side
    length = 24
    hx, hy = x + math.sin(turn) * length, y + math.cos(turn) * length
    # A slight bend at the elbow, away from the body.
    mx, my = (x + hx) / 2 + side * 3 * math.cos(turn), (y + hy) / 2 - 3 * math.sin(abs(turn)) * 0
    path = "M%s %s Q%s %s %s %s" % (number(x), number(y), number(mx), number(my), number(hx), number(hy))
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="13" stroke-linecap="round"/>\n'
            '<path d="%s" fill="none" stroke="%s" stroke-width="7" stroke-linecap="round"/>\n'
            '<circle cx="%s" cy="%s" r="6" fill="%s" stroke="%s" stroke-width="3"/>\n'
            % (path, OUTLINE, path, SKIN, number(hx), number(hy), SKIN, OUTLINE))


def figure(shirt, left, right, lift):
    top = -lift
    shirt_colour = "#%02X%02X%02X" % shirt
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
             % (WIDTH * 2, HEIGHT * 2, WIDTH, HEIGHT)]
    # Legs and shoes.
    for x in (36, 52):
        parts.append('<rect x="%d" y="%s" width="12" height="28" rx="5" fill="%s" stroke="%s" stroke-width="3"/>\n'
                     % (x - 2, number(top + 80), TROUSERS, OUTLINE, ))
        parts.append('<ellipse cx="%d" cy="%s" rx="9" ry="5" fill="%s" stroke="%s" stroke-width="3"/>\n'
                     % (x + (0 if x < 48 else 8) - (4 if x < 48 else 0), number(top + 110), SHOES, OUTLINE))
    # Arms behind the body, so the shoulders join it.
    parts.append(arm(32, top + 56, left, -1))
    parts.append(arm(64, top + 56, right, 1))
    # The body: a rounded shirt of one flat colour, a collar and two buttons off the middle.
    parts.append('<rect x="28" y="%s" width="40" height="42" rx="14" fill="%s" stroke="%s" stroke-width="4"/>\n'
                 % (number(top + 46), shirt_colour, OUTLINE))
    parts.append('<path d="M40 %s Q48 %s 56 %s" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>\n'
                 % (number(top + 48), number(top + 55), number(top + 48), OUTLINE))
    parts.append('<path d="M32 %s C34 %s 38 %s 44 %s" fill="none" stroke="#FFFFFF" stroke-opacity="0.45" stroke-width="3" stroke-linecap="round"/>\n'
                 % (number(top + 60), number(top + 54), number(top + 51), number(top + 50)))
    # The head: a round face with hair, eyes, rosy cheeks and a smile.
    parts.append('<circle cx="48" cy="%s" r="20" fill="%s" stroke="%s" stroke-width="4"/>\n' % (number(top + 26), SKIN, OUTLINE))
    parts.append('<path d="M29 %s C30 %s 40 %s 50 %s C58 %s 66 %s 67 %s C62 %s 54 %s 46 %s C40 %s 33 %s 29 %s Z" '
                 'fill="%s" stroke="%s" stroke-width="3" stroke-linejoin="round"/>\n'
                 % (number(top + 22), number(top + 8), number(top + 4), number(top + 5), number(top + 5), number(top + 10),
                    number(top + 22), number(top + 15), number(top + 13), number(top + 15), number(top + 16), number(top + 16),
                    number(top + 22), HAIR, OUTLINE))
    parts.append('<ellipse cx="41" cy="%s" rx="2.6" ry="3.4" fill="%s"/><ellipse cx="55" cy="%s" rx="2.6" ry="3.4" fill="%s"/>\n'
                 % (number(top + 27), OUTLINE, number(top + 27), OUTLINE))
    parts.append('<circle cx="36" cy="%s" r="3.5" fill="%s"/><circle cx="60" cy="%s" r="3.5" fill="%s"/>\n'
                 % (number(top + 33), CHEEK, number(top + 33), CHEEK))
    parts.append('<path d="M42 %s Q48 %s 54 %s" fill="none" stroke="%s" stroke-width="2.5" stroke-linecap="round"/>\n'
                 % (number(top + 35), number(top + 40), number(top + 35), OUTLINE))
    parts.append("</svg>\n")
    return "".join(parts)


def main():
    folder = os.path.join(HERE, "Frames")
    os.makedirs(folder, exist_ok=True)
    for motion, frames in MOTIONS.items():
        for index, (shirt, (left, right, lift)) in enumerate(frames):
            stem = os.path.join(folder, "%s%d" % (motion, index))
            with open(stem + ".svg", "w") as picture:
                picture.write(figure(shirt, left, right, lift))
            with open(stem + ".json", "w") as settings:
                json.dump({"sprite": {}}, settings)
                settings.write("\n")


if __name__ == "__main__":
    main()
