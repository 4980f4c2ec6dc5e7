#!/usr/bin/env python3
"""Draws the screen of the shelf's video panel into this folder as an SVG file (the data builder
rasterises it at twice its points): what the panel shows from its button's tap until its clip's
first frame, a soft lilac screen with the round play button. Run it again after changing the
drawing:
    python3 Content/Art/Shelf/draw_screen.py
Only the standard library is used, and equal drawings give equal bytes."""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from svgparts import piece, svg  # noqa: E402

W, H = 640, 360


def screen():
    body = '<rect width="%d" height="%d" fill="#DCD3F5"/>\n' % (W, H)
    body += '<g fill="#E8E1FA"><circle cx="90" cy="70" r="34"/><circle cx="560" cy="90" r="22"/><circle cx="520" cy="290" r="40"/><circle cx="130" cy="300" r="18"/></g>\n'
    body += piece("Buttons/Play", 320, 180, 150)
    return body


def main():
    with open(os.path.join(HERE, "VideoScreen.svg"), "w") as f:
        f.write(svg(W, H, screen()))
    with open(os.path.join(HERE, "VideoScreen.json"), "w") as f:
        json.dump({"sprite": {}}, f)
        f.write("\n")


if __name__ == "__main__":
    main()
