"""Helpers of the art scripts that compose new pictures out of the app's own SVG pieces (stamps,
tools, buttons): a piece is inlined as a group scaled into a box, so a composed picture keeps the
pieces' rounded pastel shapes and dark outlines. Only the standard library is used."""
import os
import re

ART = os.path.dirname(os.path.abspath(__file__))
OUTLINE = "#4B4E6D"


def piece(name, x, y, size, turn=0.0):
    """The piece Art/<name>.svg as a group whose square viewBox fills the box of the given size
    centred on (x, y), turned by turn degrees round its middle."""
    with open(os.path.join(ART, name + ".svg")) as f:
        text = f.read()
    box = re.search(r'viewBox="([-0-9. ]+)"', text).group(1).split()
    width, height = float(box[2]), float(box[3])
    scale = size / max(width, height)
    inner = text[text.index(">", text.index("<svg")) + 1:text.rindex("</svg>")].strip()
    return ('<g transform="translate(%s %s) rotate(%s) scale(%s) translate(%s %s)">%s</g>\n'
            % (fmt(x), fmt(y), fmt(turn), fmt(scale), fmt(-width / 2), fmt(-height / 2), inner))


def fmt(value):
    text = "%.3f" % value
    return text.rstrip("0").rstrip(".") if "." in text else text


def svg(width, height, body, pixels=None):
    """A whole picture of the given units; pixels (width, height) sets its rasterised size."""
    w, h = pixels if pixels else (width, height)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s</svg>\n'
            % (w, h, width, height, body))


def sheet(x, y, width, height, fill="#FFFFFF", radius=18):
    """A page of paper: a rounded outlined sheet with a soft shadow."""
    return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="#000000" fill-opacity="0.12"/>\n'
            '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" stroke="%s" stroke-width="5"/>\n'
            % (fmt(x + 8), fmt(y + 10), fmt(width), fmt(height), fmt(radius),
               fmt(x), fmt(y), fmt(width), fmt(height), fmt(radius), fill, OUTLINE))


def stroke(path, colour, width=14):
    """A drawn line: the colour over a thin dark edge, with round ends."""
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"/>\n'
            '<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"/>\n'
            % (path, OUTLINE, fmt(width + 6), path, colour, fmt(width)))
