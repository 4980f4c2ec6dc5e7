#!/usr/bin/env python3
"""Draws the frames of the app's two short clips (640 x 360, 25 frames a second, 5 s).

Every frame carries its number twice: as a code strip along the top (eight cells of 80 x 36
pixels, the number's bits from the most significant on the left, light for 1 and dark for 0),
which tests read back from the shown frames, and as digits below it on the left.

    draw_clips.py --frames <clip>   writes the clip's frames to standard output as raw RGB24,
                                    rows top first, frame after frame (the build's WebM writer
                                    encodes them)
    draw_clips.py                   writes each clip's first frame as "Clip<n>Still.png" into
                                    Content/Art/Videos (the shelf's still of the clip)

Only the standard library is used, and equal drawings give equal bytes.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
STILLS = os.path.join(HERE, "..", "Art", "Videos")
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
CODE_ONE = (240, 240, 240)
CODE_ZERO = (24, 24, 24)
DIGIT = (20, 28, 60)

CODE_BITS = 8
CODE_HEIGHT = 36
DIGIT_SCALE = 4
DIGIT_TOP = 44
DIGIT_LEFT = 12
# 3 x 5 digits, rows top first.
DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
          "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"]


def background(clip):
    """The parts that do not move, as one RGB24 picture, and where the sky shows (bytes, 1 = sky)."""
    picture = bytearray()
    sky = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if clip == 0:
                colour = SKY
                if y > 250 - 40 * math.cos((x - 160) / 120.0):
                    colour = FAR_HILL
                if y > 290 - 50 * math.cos((x - 460) / 140.0):
                    colour = HILL
            else:
                colour = GROUND if y >= 300 else SKY
            picture.extend(colour)
            sky.append(1 if colour == SKY else 0)
    return picture, sky


def disc(picture, sky, cx, cy, radius, colour_at):
    """Paints a disc over the sky only; colour_at(y) gives a row's colour."""
    for y in range(max(0, int(math.ceil(cy - radius))), min(HEIGHT, int(math.floor(cy + radius)) + 1)):
        half = math.sqrt(max(0.0, radius * radius - (y - cy) ** 2))
        colour = bytes(colour_at(y))
        for x in range(max(0, int(math.ceil(cx - half))), min(WIDTH, int(math.floor(cx + half)) + 1)):
            if sky[y * WIDTH + x]:
                picture[(y * WIDTH + x) * 3:(y * WIDTH + x) * 3 + 3] = colour


def rectangle(picture, left, top, width, height, colour):
    row = bytes(colour) * width
    for y in range(top, top + height):
        picture[(y * WIDTH + left) * 3:(y * WIDTH + left + width) * 3] = row


def number(picture, index):
    cell = WIDTH // CODE_BITS
    for bit in range(CODE_BITS):
        on = (index >> (CODE_BITS - 1 - bit)) & 1
        rectangle(picture, bit * cell, 0, cell, CODE_HEIGHT, CODE_ONE if on else CODE_ZERO)
    for place, digit in enumerate(str(index)):
        left = DIGIT_LEFT + place * 4 * DIGIT_SCALE
        for row in range(5):
            for column in range(3):
                if DIGITS[int(digit)][row * 3 + column] == "1":
                    rectangle(picture, left + column * DIGIT_SCALE, DIGIT_TOP + row * DIGIT_SCALE, DIGIT_SCALE, DIGIT_SCALE, DIGIT)


def frame(clip, index, base):
    """Frame index of the clip as RGB24 bytes, rows top first."""
    still, sky = base
    picture = bytearray(still)
    t = index / float(FRAME_COUNT - 1)
    if clip == 0:
        # The sun rises behind two hills.
        disc(picture, sky, 320, 230 - 140 * t, 48, lambda y: SUN)
    else:
        # A ball bounces across the floor from left to right.
        cx, cy = 60 + 520 * t, 300 - 36 - 180 * abs(math.sin(t * 3 * math.pi))
        disc(picture, sky, cx, cy, 36, lambda y: BALL_STRIPE if abs(y - cy) < 6 else BALL)
    number(picture, index)
    return picture


def write_stills():
    sys.path.insert(0, os.path.join(HERE, "..", "BuiltinImages"))
    from draw_images import write_png  # noqa: E402
    for clip in range(2):
        picture = frame(clip, 0, background(clip))
        rows = [[tuple(picture[(y * WIDTH + x) * 3:(y * WIDTH + x) * 3 + 3]) + (255,) for x in range(WIDTH)] for y in range(HEIGHT)]
        write_png(os.path.join(os.path.abspath(STILLS), "Clip%dStill.png" % clip), WIDTH, HEIGHT, rows)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--frames":
        clip = int(sys.argv[2])
        base = background(clip)
        out = sys.stdout.buffer
        for index in range(FRAME_COUNT):
            out.write(frame(clip, index, base))
        out.flush()
    elif len(sys.argv) == 1:
        write_stills()
    else:
        sys.exit("usage: draw_clips.py [--frames <clip>]")
