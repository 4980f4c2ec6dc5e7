#!/usr/bin/env python3
"""Draws the app's two short clips (640 x 360, 25 frames a second, 5 s): a picture being drawn on
a sheet of paper, in the app's style (dark outlines coloured in with pastel colours), by a pencil
that is never still, and a little melody of its own to each clip.

    draw_clips.py --frames <clip>   writes the clip's frames to standard output as raw RGB24,
                                    rows top first, frame after frame (the build's WebM writer
                                    encodes them)
    draw_clips.py --sound <clip>    writes the clip's melody to standard output as 16-bit
                                    little-endian mono samples at 48 kHz
    draw_clips.py                   writes each clip's first frame as "Clip<n>Still.png" into
                                    Content/Art/Videos (the shelf's still of the clip)

Clip 0 is a sun over two hills with the sea; clip 1 a house, a tree, the sun and a flower. Their
melodies use notes of their own: clip 0 C4, D4, G4 and C5, clip 1 A4, C#5, E5 and A5 (each note a
soft bell: the fundamental, a little of its octave, and a decay).

Only the standard library is used, and equal drawings give equal bytes.
"""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
STILLS = os.path.join(HERE, "..", "Art", "Videos")
WIDTH, HEIGHT = 640, 360
FRAMES_PER_SECOND = 25
FRAME_COUNT = 5 * FRAMES_PER_SECOND
SAMPLE_RATE = 48000

DESK = (214, 180, 140)
PAPER = (255, 252, 242)
PAPER_EDGE = (190, 160, 125)
OUTLINE = (75, 78, 109)
PENCIL_BODY = (255, 209, 102)
PENCIL_WOOD = (250, 222, 180)
PENCIL_TIP = (75, 78, 109)
PENCIL_END = (244, 124, 156)

# The drawing's time: from DRAW_START to DRAW_END seconds the pencil draws, then it leaves.
DRAW_START, DRAW_END = 0.3, 4.2
OUTLINE_WIDTH = 5.0
# The paper inside the desk's border.
PAPER_BOX = (16, 14, WIDTH - 16, HEIGHT - 14)


def circle(cx, cy, r, start=0.0, turns=1.0, steps=48):
    return [(cx + r * math.cos(2 * math.pi * (start + turns * i / steps)), cy + r * math.sin(2 * math.pi * (start + turns * i / steps)))
            for i in range(steps + 1)]


def wave(x0, x1, y, height, waves, steps=60):
    return [(x0 + (x1 - x0) * i / steps, y - height * math.sin(math.pi * waves * i / steps)) for i in range(steps + 1)]


def picture(clip):
    """The clip's drawing: outlines ("line", points) and colourings ("fill", outline polygon, colour),
    in the order the pencil does them."""
    if clip == 0:
        sea = [(16, 250)] + wave(16, 624, 250, 6, 6) + [(624, 346), (16, 346)]
        far = [(16, 250)] + [(16 + i * 4, 250 - 95 * math.sin(math.pi * i / 80.0) ** 1.5) for i in range(81)] + [(336, 250)]
        near = [(250, 250)] + [(250 + i * 4.6, 250 - 120 * math.sin(math.pi * i / 80.0) ** 1.5) for i in range(81)] + [(618, 250)]

        def near_top(x):
            return 250 - 120 * math.sin(math.pi * min(1.0, max(0.0, (x - 250) / 368.0))) ** 1.5

        # The far hill's outline stops where the near hill stands in front of it.
        far_line = [p for p in far if p[0] < 250 or p[1] < near_top(p[0]) - 3]
        sun = circle(470, 70, 34)
        rays = []
        for i in range(8):
            a = 2 * math.pi * i / 8
            rays.append([(470 + 44 * math.cos(a), 70 + 44 * math.sin(a)), (470 + 58 * math.cos(a), 70 + 58 * math.sin(a))])
        boat = [(120, 282), (200, 282), (186, 300), (134, 300), (120, 282)]
        sail = [(160, 280), (160, 232), (192, 272), (160, 280)]
        items = [("line", far_line), ("fill", far, (168, 217, 156)), ("line", near), ("fill", near, (123, 198, 123)),
                 ("line", wave(16, 624, 250, 6, 6)), ("fill", sea, (127, 179, 224)),
                 ("line", sun), ("fill", sun, (255, 214, 102))]
        items += [("line", ray) for ray in rays]
        items += [("line", boat), ("fill", boat, (244, 124, 124)), ("line", sail), ("fill", sail, (255, 255, 255))]
        return items
    ground = [(16, 290)] + wave(16, 624, 290, 8, 3) + [(624, 346), (16, 346)]
    body = [(250, 180), (390, 180), (390, 292), (250, 292), (250, 180)]
    roof = [(236, 182), (320, 110), (404, 182), (236, 182)]
    door = [(302, 292), (302, 236), (338, 236), (338, 292)]
    window = [(350, 200), (376, 200), (376, 224), (350, 224), (350, 200)]
    crown = circle(500, 178, 46)
    trunk = [(490, 290), (490, 222), (510, 222), (510, 290)]
    sun = circle(100, 78, 32)
    petals = [circle(150 + 14 * math.cos(2 * math.pi * i / 5), 262 + 14 * math.sin(2 * math.pi * i / 5), 9, steps=20) for i in range(5)]
    items = [("line", wave(16, 624, 290, 8, 3)), ("fill", ground, (168, 217, 156)),
             ("line", body), ("fill", body, (255, 224, 138)), ("line", roof), ("fill", roof, (244, 124, 124)),
             ("line", door), ("fill", door + [(302, 292)], (201, 139, 90)), ("line", window), ("fill", window, (160, 210, 240)),
             ("line", trunk), ("fill", trunk + [(490, 290)], (201, 139, 90)), ("line", crown), ("fill", crown, (123, 198, 123)),
             ("line", sun), ("fill", sun, (255, 214, 102))]
    for i in range(8):
        a = 2 * math.pi * i / 8
        items.append(("line", [(100 + 42 * math.cos(a), 78 + 42 * math.sin(a)), (100 + 56 * math.cos(a), 78 + 56 * math.sin(a))]))
    items.append(("line", [(150, 292), (150, 262)]))
    for petal in petals:
        items += [("line", petal), ("fill", petal, (246, 165, 192))]
    middle = circle(150, 262, 6, steps=16)
    items += [("line", middle), ("fill", middle, (255, 214, 102))]
    return items


def polygon_rows(points):
    """The polygon's inside as (y, [(x0, x1), ...]) spans of whole pixels, even-odd."""
    ys = [p[1] for p in points]
    rows = []
    for y in range(max(0, int(min(ys))), min(HEIGHT, int(max(ys)) + 1)):
        yc = y + 0.5
        crossings = []
        for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
            if (ya <= yc < yb) or (yb <= yc < ya):
                crossings.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
        crossings.sort()
        spans = [(max(0, int(math.ceil(crossings[i] - 0.5))), min(WIDTH - 1, int(math.floor(crossings[i + 1] - 0.5))))
                 for i in range(0, len(crossings) - 1, 2)]
        spans = [s for s in spans if s[0] <= s[1]]
        if spans:
            rows.append((y, spans))
    return rows


def length(points):
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(points, points[1:]))


def along(points, distance):
    """The point at the distance along the path."""
    for a, b in zip(points, points[1:]):
        step = math.hypot(b[0] - a[0], b[1] - a[1])
        if distance <= step and step > 0:
            f = distance / step
            return (a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f)
        distance -= step
    return points[-1]


def scribble(rows):
    """The pencil's zigzag colouring a filled shape: one sweep along each fourth row."""
    path = []
    for index, (y, spans) in enumerate(rows[::4]):
        x0, x1 = spans[0][0], spans[-1][1]
        path += [(x0, y), (x1, y)] if index % 2 == 0 else [(x1, y), (x0, y)]
    return path


class Drawing:
    """The clip's drawing as timed paint events and the pencil's path through time."""

    def __init__(self, clip):
        items = picture(clip)
        moves = []  # (kind, path, payload): a path the pencil follows; kind line, fill or travel
        at = None
        for item in items:
            if item[0] == "line":
                path = item[1]
            else:
                rows = polygon_rows(item[1])
                path = scribble(rows)
                if not path:
                    continue
            if at is not None:
                moves.append(("travel", [at, path[0]], None))
            moves.append((item[0], path, item))
            at = path[-1]
        # Travel is quicker than drawing, colouring quicker still.
        weights = {"line": 1.0, "fill": 0.25, "travel": 0.5}
        total = sum(length(path) * weights[kind] for kind, path, _ in moves)
        self.timeline = []  # (start, end, kind, path, item)
        t = DRAW_START
        for kind, path, item in moves:
            d = (DRAW_END - DRAW_START) * length(path) * weights[kind] / total
            self.timeline.append((t, t + d, kind, path, item))
            t += d
        self.first = moves[0][1][0]
        self.last = moves[-1][1][-1]
        self.events = []  # (time, pixel, colour or None for an outline, coverage)
        for start, end, kind, path, item in self.timeline:
            if kind == "line":
                self.line_events(start, end, path)
            elif kind == "fill":
                self.fill_events(start, end, polygon_rows(item[1]), item[2])
        self.events.sort(key=lambda e: (e[0], e[1]))

    def line_events(self, start, end, path):
        total = length(path)
        radius = OUTLINE_WIDTH / 2.0
        best = {}
        steps = max(1, int(total * 2))
        for s in range(steps + 1):
            x, y = along(path, total * s / steps)
            t = start + (end - start) * s / steps
            for py in range(int(y - radius - 1), int(y + radius + 2)):
                for px in range(int(x - radius - 1), int(x + radius + 2)):
                    if 0 <= px < WIDTH and 0 <= py < HEIGHT:
                        d = math.hypot(px + 0.5 - x, py + 0.5 - y)
                        cover = min(1.0, max(0.0, radius + 0.5 - d))
                        if cover > 0:
                            key = py * WIDTH + px
                            seen = best.get(key)
                            if seen is None or cover > seen[1] + 0.01:
                                best[key] = (t if seen is None else seen[0], cover)
        for key, (t, cover) in best.items():
            self.events.append((t, key, None, cover))

    def fill_events(self, start, end, rows, colour):
        if not rows:
            return
        top, bottom = rows[0][0], rows[-1][0]
        for y, spans in rows:
            t = start + (end - start) * (y - top) / max(1, bottom - top)
            for x0, x1 in spans:
                for x in range(x0, x1 + 1):
                    self.events.append((t, y * WIDTH + x, colour, 1.0))

    def pencil_at(self, t):
        """Where the pencil's tip is at time t: waiting above the paper, drawing, then leaving."""
        if t < DRAW_START:
            f = t / DRAW_START
            return (self.first[0] + 120 * (1 - f), self.first[1] - 90 * (1 - f))
        for start, end, kind, path, item in self.timeline:
            if start <= t < end:
                return along(path, length(path) * (t - start) / (end - start))
        f = (t - DRAW_END) / (5.0 - DRAW_END)
        return (self.last[0] + (WIDTH + 60 - self.last[0]) * f, self.last[1] + (-80 - self.last[1]) * f * f)


def background():
    picture = bytearray(bytes(DESK) * (WIDTH * HEIGHT))
    x0, y0, x1, y1 = PAPER_BOX
    for y in range(y0 + 4, y1 + 4):
        picture[(y * WIDTH + x0 + 4) * 3:(y * WIDTH + x1 + 4) * 3] = bytes(PAPER_EDGE) * (x1 - x0)
    for y in range(y0, y1):
        picture[(y * WIDTH + x0) * 3:(y * WIDTH + x1) * 3] = bytes(PAPER) * (x1 - x0)
    return picture


def pencil(picture, tip):
    """The pencil, tip at the point, leaning up to the right."""
    tx, ty = tip
    ux, uy = math.cos(math.radians(-50)), math.sin(math.radians(-50))  # along the pencil, from the tip
    vx, vy = -uy, ux
    for py in range(int(ty - 90), int(ty + 12)):
        for px in range(int(tx - 12), int(tx + 80)):
            if not (0 <= px < WIDTH and 0 <= py < HEIGHT):
                continue
            dx, dy = px + 0.5 - tx, py + 0.5 - ty
            a, b = dx * ux + dy * uy, dx * vx + dy * vy  # a along, b across
            if a < 0 or a > 96:
                continue
            half = 8.0 if a > 18 else 8.0 * a / 18
            if abs(b) > half + 1.5:
                continue
            if abs(b) > half - 1.0:
                colour = OUTLINE
            elif a < 6:
                colour = PENCIL_TIP
            elif a < 18:
                colour = PENCIL_WOOD
            elif a < 84:
                colour = PENCIL_BODY if b < 3 else (235, 180, 70)
            else:
                colour = PENCIL_END
            picture[(py * WIDTH + px) * 3:(py * WIDTH + px) * 3 + 3] = bytes(colour)


def frames(clip):
    drawing = Drawing(clip)
    canvas = background()
    paper = bytes(canvas)
    # Per pixel the outline's coverage and the colouring under it, so colouring keeps the outline.
    cover = [0.0] * (WIDTH * HEIGHT)
    under = {}
    at = 0
    for index in range(FRAME_COUNT):
        t = index / float(FRAMES_PER_SECOND)
        while at < len(drawing.events) and drawing.events[at][0] <= t:
            _, key, colour, amount = drawing.events[at]
            at += 1
            if colour is None:
                cover[key] = max(cover[key], amount)
            else:
                under[key] = colour
            base = under.get(key, paper[key * 3:key * 3 + 3])
            c = cover[key]
            canvas[key * 3:key * 3 + 3] = bytes(int(round(base[i] * (1 - c) + OUTLINE[i] * c)) for i in range(3))
        shown = bytearray(canvas)
        pencil(shown, drawing.pencil_at(t))
        yield bytes(shown)


# Each melody: (note in Hz or 0 for a rest, beats); a beat is a quarter of a second.
NOTES = {"C4": 261.63, "D4": 293.66, "G4": 392.00, "C5": 523.25, "A4": 440.00, "C#5": 554.37, "E5": 659.26, "A5": 880.00}
MELODIES = [
    ["C4", "D4", "G4", "D4", "C4", "G4", "C5", "G4", "D4", "G4", "C5", "-", "G4", "D4", "C4", "-", "C4", "G4", "C5", "-"],
    ["A4", "C#5", "E5", "C#5", "A4", "E5", "A5", "E5", "C#5", "E5", "A5", "-", "E5", "C#5", "A4", "-", "A4", "C#5", "E5", "A5"],
]


def melody(clip):
    """The clip's melody as float samples: bell-like notes, each ringing on into the next beat."""
    total = FRAME_COUNT * SAMPLE_RATE // FRAMES_PER_SECOND
    out = [0.0] * total
    beat = SAMPLE_RATE // 4
    for n, name in enumerate(MELODIES[clip]):
        if name == "-":
            continue
        hz = NOTES[name]
        begin = n * beat
        ring = min(total - begin, 2 * beat)
        for i in range(ring):
            s = i / float(SAMPLE_RATE)
            envelope = min(1.0, i / 240.0) * math.exp(-s * 6.0)
            out[begin + i] += 0.32 * envelope * (math.sin(2 * math.pi * hz * s) + 0.2 * math.sin(4 * math.pi * hz * s))
    fade = SAMPLE_RATE // 20
    for i in range(fade):
        out[total - 1 - i] *= i / float(fade)
    return out


def write_stills():
    sys.path.insert(0, os.path.join(HERE, "..", "BuiltinImages"))
    from draw_images import write_png  # noqa: E402
    for clip in range(2):
        picture = next(frames(clip))
        rows = [[tuple(picture[(y * WIDTH + x) * 3:(y * WIDTH + x) * 3 + 3]) + (255,) for x in range(WIDTH)] for y in range(HEIGHT)]
        write_png(os.path.join(os.path.abspath(STILLS), "Clip%dStill.png" % clip), WIDTH, HEIGHT, rows)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--frames":
        out = sys.stdout.buffer
        for shown in frames(int(sys.argv[2])):
            out.write(shown)
        out.flush()
    elif len(sys.argv) == 3 and sys.argv[1] == "--sound":
        samples = melody(int(sys.argv[2]))
        sys.stdout.buffer.write(struct.pack("<%dh" % len(samples), *(int(round(max(-1.0, min(1.0, v)) * 32767)) for v in samples)))
        sys.stdout.buffer.flush()
    elif len(sys.argv) == 1:
        write_stills()
    else:
        sys.exit("usage: draw_clips.py [--frames <clip> | --sound <clip>]")
