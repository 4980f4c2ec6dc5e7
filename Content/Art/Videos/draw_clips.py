#!/usr/bin/env python3
"""Draws the frames of the app's two short clips (640 x 360, 25 frames a second, 5 s).

frame(clip, index) gives one frame as rows of (r, g, b) top first; run as a script it writes each
clip's first frame beside it as "Clip<n>Still.png", the still the video panel shows while no video
player plays the clip. Run it again after changing a drawing:
    python3 Content/Art/Videos/draw_clips.py
Only the standard library is used, and equal drawings give equal bytes.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The PNG writer of the built-in images.
sys.path.insert(0, os.path.join(HERE, "..", "..", "BuiltinImages"))
from draw_images import write_png  # noqa: E402
WIDTH, HEIGHT = 640, 360
FRAMES_PER_SECOND = 25
FRAME_COUNT = 5 * FRAMES_PER_SECOND

SKY = (126, 192, 238)
HILL = (96, 170, 88)
FAR_HILL = (140, 196, 120)
SUN = (255, 214, 74)
GROUND = (214, 180, 120)
BALL = (228, 72, 72)
BALL_STRIPE = (255, 255, 255)


def sunrise(x, y, t):
    """Clip 0: the sun rises behind two hills."""
    sun_y = 230 - 140 * t
    if (x - 320) ** 2 + (y - sun_y) ** 2 <= 48 ** 2:
        colour = SUN
    else:
        colour = SKY
    if y > 250 - 40 * math.cos((x - 160) / 120.0):
        colour = FAR_HILL
    if y > 290 - 50 * math.cos((x - 460) / 140.0):
        colour = HILL
    return colour


def bouncing_ball(x, y, t):
    """Clip 1: a ball bounces across the floor from left to right."""
    if y >= 300:
        return GROUND
    bounce = abs(math.sin(t * 3 * math.pi))
    cx, cy = 60 + 520 * t, 300 - 36 - 180 * bounce
    d2 = (x - cx) ** 2 + (y - cy) ** 2
    if d2 <= 36 ** 2:
        return BALL_STRIPE if abs(y - cy) < 6 else BALL
    return SKY


CLIPS = [sunrise, bouncing_ball]


def frame(clip, index):
    t = index / float(FRAME_COUNT - 1)
    draw = CLIPS[clip]
    return [[draw(x, y, t) for x in range(WIDTH)] for y in range(HEIGHT)]


if __name__ == "__main__":
    for clip in range(len(CLIPS)):
        rows = [[texel + (255,) for texel in row] for row in frame(clip, 0)]
        write_png(os.path.join(HERE, "Clip%dStill.png" % clip), WIDTH, HEIGHT, rows)
