#!/usr/bin/env python3
"""Draws the animated character's frames into "Frames/" beside this file as small RGBA PNG files.

Each motion (Idle, Wave, Point, Jump) has a few frames; a frame is the same little figure in a
different pose, and its shirt has a colour of its own, so that a frame can be told from the
others by the colour at the figure's middle. The data builder reads every frame into a texture
and a sprite. Run it again after changing a drawing:
    python3 Content/Art/Characters/draw_frames.py
Only the standard library is used, and equal drawings give equal bytes.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The PNG writer of the built-in images' drawing script.
sys.path.insert(0, os.path.join(HERE, "..", "..", "BuiltinImages"))
from draw_images import write_png  # noqa: E402
WIDTH, HEIGHT = 48, 64
SKIN = (250, 205, 160, 255)
OUTLINE = (60, 40, 30, 255)
TROUSERS = (50, 70, 140, 255)

# Per motion: (shirt colour, [(left arm angle, right arm angle, lift in texels)] per frame).
# Angles are in degrees from straight down, turning outwards.
MOTIONS = {
    "Idle": [((230, 60, 60, 255), (10, 10, 0)), ((200, 40, 40, 255), (14, 14, 1))],
    "Wave": [((60, 170, 60, 255), (10, 150, 0)), ((40, 140, 40, 255), (10, 120, 0)), ((90, 200, 90, 255), (10, 170, 0))],
    "Point": [((60, 90, 220, 255), (10, 60, 0)), ((40, 60, 180, 255), (10, 90, 0)), ((110, 140, 240, 255), (10, 100, 0))],
    "Jump": [((240, 180, 30, 255), (40, 40, 0)), ((200, 140, 20, 255), (150, 150, 8)), ((250, 220, 90, 255), (120, 120, 4))],
}


def fill_rect(image, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(HEIGHT, y1)):
        for x in range(max(0, x0), min(WIDTH, x1)):
            image[y][x] = colour


def fill_disc(image, cx, cy, radius, colour):
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius:
                image[y][x] = colour


def line(image, x0, y0, angle, length, colour):
    """A three-texel thick arm from (x0, y0); angle 0 points down, positive turns away."""
    dx, dy = math.sin(math.radians(angle)), math.cos(math.radians(angle))
    for step in range(int(length * 2) + 1):
        x, y = x0 + dx * step / 2.0, y0 + dy * step / 2.0
        fill_rect(image, int(x) - 1, int(y) - 1, int(x) + 2, int(y) + 2, colour)


def figure(shirt, left, right, lift):
    image = [[(0, 0, 0, 0)] * WIDTH for _ in range(HEIGHT)]
    top = 6 - lift
    fill_disc(image, WIDTH / 2.0, top + 8, 8, OUTLINE)
    fill_disc(image, WIDTH / 2.0, top + 8, 7, SKIN)
    line(image, 16, top + 20, -left, 14, SKIN)
    line(image, 32, top + 20, right, 14, SKIN)
    fill_rect(image, 15, top + 17, 33, top + 38, OUTLINE)
    fill_rect(image, 16, top + 18, 32, top + 37, shirt)
    fill_rect(image, 17, top + 38, 23, top + 54, TROUSERS)
    fill_rect(image, 25, top + 38, 31, top + 54, TROUSERS)
    return image


def main():
    folder = os.path.join(HERE, "Frames")
    os.makedirs(folder, exist_ok=True)
    for motion, frames in MOTIONS.items():
        for index, (shirt, (left, right, lift)) in enumerate(frames):
            stem = os.path.join(folder, "%s%d" % (motion, index))
            write_png(stem + ".png", WIDTH, HEIGHT, figure(shirt, left, right, lift))
            with open(stem + ".json", "w") as settings:
                json.dump({"filter": "Point", "sprite": {}}, settings)
                settings.write("\n")


if __name__ == "__main__":
    main()
