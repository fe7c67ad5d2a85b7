#!/usr/bin/env python3
"""Draws author.png, the 128 x 128 RGBA person icon that the import puts on author nodes.

Usage: make-author-png.py [OUTPUT]   (default: author.png beside this script)

Only the standard library: the shapes are sampled 4 x 4 per pixel for smooth edges and the PNG
is written with zlib and struct. The output is deterministic, so the committed image can be
checked against a fresh run.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 128
SAMPLES = 4  # per axis, per pixel

# Colours (R, G, B): the head and body, and the outline drawn around them.
FILL_TOP = (92, 140, 196)
FILL_BOTTOM = (44, 86, 140)
OUTLINE = (24, 48, 82)
OUTLINE_WIDTH = 3.0

HEAD_CENTRE = (64.0, 40.0)
HEAD_RADIUS = 23.0
BODY_CENTRE = (64.0, 124.0)  # the shoulders are the top of an ellipse
BODY_RADII = (48.0, 54.0)
BODY_BOTTOM = 122.0
GAP = 4.0  # transparent space between head and shoulders


def head_distance(x, y):
    """Signed distance to the head circle (negative inside)."""
    return math.hypot(x - HEAD_CENTRE[0], y - HEAD_CENTRE[1]) - HEAD_RADIUS


def body_distance(x, y):
    """Approximate signed distance to the shoulders: the ellipse cut at BODY_BOTTOM."""
    dx = (x - BODY_CENTRE[0]) / BODY_RADII[0]
    dy = (y - BODY_CENTRE[1]) / BODY_RADII[1]
    ellipse = (math.hypot(dx, dy) - 1.0) * min(BODY_RADII)
    return max(ellipse, y - BODY_BOTTOM)


def sample(x, y):
    """(inside the figure, inside its outline band) at one sample point."""
    head = head_distance(x, y)
    body = body_distance(x, y)
    # Keep a gap around the head: the body is cut back where it comes near it.
    body = max(body, -(head - GAP))
    d = min(head, body)
    return d <= 0.0, -OUTLINE_WIDTH < d <= 0.0


def pixel(px, py):
    inside = outline = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            i, o = sample(x, y)
            inside += i
            outline += o
    total = SAMPLES * SAMPLES
    if inside == 0:
        return (0, 0, 0, 0)
    t = py / (SIZE - 1)
    fill = tuple(round(a + (b - a) * t) for a, b in zip(FILL_TOP, FILL_BOTTOM))
    w = outline / inside
    colour = tuple(round(f * (1 - w) + o * w) for f, o in zip(fill, OUTLINE))
    return colour + (round(255 * inside / total),)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8 bits, RGBA, no interlace
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "author.png")
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
