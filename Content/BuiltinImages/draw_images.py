#!/usr/bin/env python3
"""Draws the engine's built-in images into this folder as small RGBA PNG files.

Each file is named as its built-in texture row (".psd" rows as ".png"); the data builder reads
them into the built-in resource file. Run it again after changing a drawing:
    python3 Content/BuiltinImages/draw_images.py
Only the standard library is used, and equal drawings give equal bytes.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, pixels):
    """pixels: rows top first, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for texel in row:
            raw.extend(bytes(texel))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def canvas(width, height, fill=(0, 0, 0, 0)):
    return [[fill] * width for _ in range(height)]


def clamp(value):
    return max(0, min(255, int(round(value))))


def rounded_box(width, height, fill, border, radius=3, shade=0):
    """A box with a one-texel border and rounded corners; shade darkens towards the bottom."""
    image = canvas(width, height)
    for y in range(height):
        for x in range(width):
            cx = min(x, width - 1 - x)
            cy = min(y, height - 1 - y)
            if cx < radius and cy < radius:
                if math.hypot(radius - 0.5 - cx, radius - 0.5 - cy) > radius:
                    continue
                edge = math.hypot(radius - 0.5 - cx, radius - 0.5 - cy) > radius - 1
            else:
                edge = cx == 0 or cy == 0
            if edge:
                image[y][x] = border
            else:
                k = 1.0 - shade * y / max(1, height - 1)
                image[y][x] = (clamp(fill[0] * k), clamp(fill[1] * k), clamp(fill[2] * k), fill[3])
    return image


def disc(size, fill, border):
    image = canvas(size, size)
    centre = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - centre, y - centre)
            if d <= size / 2.0 - 1.0:
                image[y][x] = fill
            elif d <= size / 2.0:
                image[y][x] = border
    return image


def check_mark(image, colour):
    """A tick across the middle of the image."""
    size = len(image)
    points = [(0.25, 0.5), (0.42, 0.7), (0.75, 0.3)]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        for step in range(33):
            t = step / 32.0
            x = int(round((x0 + (x1 - x0) * t) * (size - 1)))
            y = int(round((y0 + (y1 - y0) * t) * (size - 1)))
            for dy in (0, 1):
                if 0 <= y + dy < size:
                    image[y + dy][x] = colour
    return image


# The letters the images use: 3 x 5 texels each, rows top first.
GLYPHS = {
    "E": ["###", "#..", "##.", "#..", "###"],
    "S": ["###", "#..", "###", "..#", "###"],
    "C": ["###", "#..", "#..", "#..", "###"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "O": ["###", "#.#", "#.#", "#.#", "###"],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    " ": ["...", "...", "...", "...", "..."],
}


def text(image, message, left, top, colour):
    for index, letter in enumerate(message):
        for row, line in enumerate(GLYPHS[letter]):
            for column, mark in enumerate(line):
                if mark == "#":
                    image[top + row][left + index * 4 + column] = colour
    return image


def soft_spot(size):
    """White with an alpha that falls smoothly from the centre to nothing at the rim."""
    image = canvas(size, size)
    centre = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            r = min(1.0, math.hypot(x - centre, y - centre) / (size / 2.0))
            a = (1.0 - r * r) ** 2
            image[y][x] = (255, 255, 255, clamp(a * 255))
    return image


def cube(size):
    """An upright cube seen from above a corner: top, left and right faces in three shades."""
    image = canvas(size, size)
    half = size / 2.0
    for y in range(size):
        for x in range(size):
            u = (x + 0.5 - half) / half
            v = (y + 0.5 - half) / half
            top = abs(u) * 0.5 + abs(v + 0.5) <= 0.5
            side = abs(u) <= 0.86 and v >= -0.5 + abs(u) * 0.58 - 0.01 and v <= 0.5 + abs(u) * -0.58 + 0.5
            if top:
                image[y][x] = (232, 236, 240, 255)
            elif side:
                image[y][x] = (150, 160, 172, 255) if u < 0 else (96, 106, 120, 255)
    return image


def warning_sign(size):
    image = canvas(size, size)
    for y in range(2, size - 2):
        half = (y - 2) * 0.58
        for x in range(size):
            if abs(x + 0.5 - size / 2.0) <= half:
                edge = abs(x + 0.5 - size / 2.0) > half - 1.5 or y == size - 3
                image[y][x] = (40, 30, 10, 255) if edge else (250, 200, 40, 255)
    mid = size // 2
    for y in list(range(size // 3, size * 2 // 3)) + [size * 3 // 4]:
        image[y][mid - 1] = image[y][mid] = (40, 30, 10, 255)
    return image


def tracking_loss(width, height):
    """A dark panel with an open ring: the tracking that went away."""
    image = rounded_box(width, height, (20, 24, 30, 220), (60, 70, 80, 255), radius=4)
    cx, cy, radius = width / 2.0, height / 2.0, height * 0.3
    for y in range(height):
        for x in range(width):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            angle = math.atan2(y + 0.5 - cy, x + 0.5 - cx)
            if abs(d - radius) < 1.2 and not (-0.6 < angle < 0.6):
                image[y][x] = (235, 240, 245, 255)
    return image


GREY = (190, 190, 190, 255)
DARK = (70, 70, 70, 255)
LIGHT = (225, 225, 225, 255)
PRESSED = (150, 150, 150, 255)
BLUE = (120, 160, 220, 255)
BLUE_LIGHT = (150, 190, 240, 255)
BORDER = (40, 40, 40, 255)


def toggle(fill, checked):
    image = rounded_box(12, 12, fill, BORDER, radius=2)
    return check_mark(image, (20, 20, 20, 255)) if checked else image


def skin():
    return {
        "box.png": rounded_box(16, 16, (60, 60, 60, 200), (30, 30, 30, 255)),
        "button active.png": rounded_box(16, 16, PRESSED, BORDER, shade=0.1),
        "button hover.png": rounded_box(16, 16, LIGHT, BORDER, shade=0.2),
        "button on hover.png": rounded_box(16, 16, BLUE_LIGHT, BORDER, shade=0.2),
        "button on.png": rounded_box(16, 16, BLUE, BORDER, shade=0.2),
        "button.png": rounded_box(16, 16, GREY, BORDER, shade=0.2),
        "horizontal scrollbar thumb.png": rounded_box(16, 8, GREY, BORDER, radius=2),
        "horizontal scrollbar.png": rounded_box(16, 8, DARK, BORDER, radius=2),
        "horizontalslider.png": rounded_box(16, 4, DARK, BORDER, radius=1),
        "slider thumb active.png": disc(12, PRESSED, BORDER),
        "slider thumb.png": disc(12, GREY, BORDER),
        "slidert humb hover.png": disc(12, LIGHT, BORDER),
        "toggle active.png": toggle(PRESSED, False),
        "toggle hover.png": toggle(LIGHT, False),
        "toggle on hover.png": toggle(LIGHT, True),
        "toggle on.png": toggle(GREY, True),
        "toggle on active.png": toggle(PRESSED, True),
        "toggle.png": toggle(GREY, False),
        "vertical scrollbar thumb.png": rounded_box(8, 16, GREY, BORDER, radius=2),
        "vertical scrollbar.png": rounded_box(8, 16, DARK, BORDER, radius=2),
        "verticalslider.png": rounded_box(4, 16, DARK, BORDER, radius=1),
        "window on.png": rounded_box(16, 24, (96, 96, 96, 240), (20, 20, 20, 255), radius=4),
        "window.png": rounded_box(16, 24, (80, 80, 80, 240), (20, 20, 20, 255), radius=4),
        "textfield.png": rounded_box(16, 16, (40, 40, 40, 255), (20, 20, 20, 255), radius=2),
        "textfield on.png": rounded_box(16, 16, (40, 40, 40, 255), BLUE, radius=2),
        "textfield hover.png": rounded_box(16, 16, (50, 50, 50, 255), (90, 90, 90, 255), radius=2),
    }


def main():
    write_png("Soft.png", 32, 32, soft_spot(32))
    write_png("EscToExit_back.png", 64, 16, rounded_box(64, 16, (0, 0, 0, 160), (0, 0, 0, 200), radius=4))
    write_png("EscToExit_text.png", 64, 16, text(canvas(64, 16), "ESC TO EXIT", 10, 5, (255, 255, 255, 255)))
    write_png("VuzadSplash-cube.png", 64, 64, cube(64))
    write_png("WarningSign.png", 32, 32, warning_sign(32))
    for name, image in skin().items():
        write_png("GameSkin/" + name, len(image[0]), len(image), image)
    write_png("VR/VuzadSplash-HolographicTrackingLoss.png", 64, 32, tracking_loss(64, 32))


if __name__ == "__main__":
    main()
