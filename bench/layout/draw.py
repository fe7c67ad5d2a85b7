#!/usr/bin/python3
"""Draws drawings of one edge-list graph side by side into a PNG, for comparing layouts.

    draw.py EDGES OUT.png TITLE=POSITIONS...

Each panel shows the nodes that have a neighbour (isolated nodes are left out, as the
project's pictures leave them out) and each pair of neighbours once, scaled to the same square
with the drawing's aspect kept, nodes sized by the drawing's median edge length; shapes are
drawn without anti-aliasing, which keeps the PNG of a dense graph small. When the graph
has more than one component, a second row shows the largest one alone. Writes an SVG beside
OUT.png and turns it into the PNG with rsvg-convert.
"""
import subprocess
import sys
from pathlib import Path
from xml.sax.saxutils import escape

PANEL = 800
MARGIN = 20
TITLE = 36


def read_edges(path):
    with open(path) as f:
        n, _ = map(int, f.readline().split())
        pairs = {tuple(sorted(map(int, line.split()))) for line in f}
    return n, sorted((a, b) for a, b in pairs if a != b)


def largest_component(n, edges):
    parent = list(range(n))

    def root(v):
        while parent[v] != v:
            parent[v] = parent[parent[v]]
            v = parent[v]
        return v

    for a, b in edges:
        parent[root(a)] = root(b)
    sizes = {}
    for v in range(n):
        sizes[root(v)] = sizes.get(root(v), 0) + 1
    biggest = max(sizes, key=sizes.get)
    return {v for v in range(n) if root(v) == biggest}


def panel(index, row, title, positions, edges, shown):
    xs = [positions[v][0] for v in shown]
    ys = [positions[v][1] for v in shown]
    x0, y0 = min(xs), min(ys)
    span = max(max(xs) - x0, max(ys) - y0, 1e-9)
    scale = (PANEL - 2 * MARGIN) / span
    left = index * PANEL + MARGIN + (PANEL - 2 * MARGIN - (max(xs) - x0) * scale) / 2
    top = row * (PANEL + TITLE) + TITLE + MARGIN + (PANEL - 2 * MARGIN - (max(ys) - y0) * scale) / 2

    def at(v):
        x, y = positions[v]
        return left + (x - x0) * scale, top + (y - y0) * scale

    lengths = sorted(((positions[a][0] - positions[b][0]) ** 2 +
                      (positions[a][1] - positions[b][1]) ** 2) ** 0.5 for a, b in edges)
    radius = max(0.6, min(4.0, 0.2 * lengths[len(lengths) // 2] * scale))
    out = [f'<text x="{index * PANEL + PANEL / 2}" y="{row * (PANEL + TITLE) + TITLE - 8}" '
           f'text-anchor="middle" '
           f'font-family="DejaVu Sans" font-size="24">{escape(title)}</text>',
           '<g stroke="#4a6fa5" stroke-opacity="0.45" stroke-width="0.8" '
           'shape-rendering="crispEdges">']
    for a, b in edges:
        (xa, ya), (xb, yb) = at(a), at(b)
        out.append(f'<line x1="{xa:.1f}" y1="{ya:.1f}" x2="{xb:.1f}" y2="{yb:.1f}"/>')
    out.append('</g><g fill="#c0392b" shape-rendering="crispEdges">')
    for v in shown:
        x, y = at(v)
        out.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{radius:.1f}"/>')
    out.append("</g>")
    return out


def main():
    if len(sys.argv) < 4 or any("=" not in a for a in sys.argv[3:]):
        sys.exit("usage: draw.py EDGES OUT.png TITLE=POSITIONS...")
    n, edges = read_edges(sys.argv[1])
    shown = sorted({v for e in edges for v in e})
    if not shown:
        sys.exit("draw.py: the graph has no edge")
    panels = [a.split("=", 1) for a in sys.argv[3:]]
    main_part = largest_component(n, edges)
    rows = [("", shown, edges)]
    if len(main_part) < len(shown):
        rows.append((f", largest component ({len(main_part)} nodes)", sorted(main_part),
                     [e for e in edges if e[0] in main_part]))
    width, height = PANEL * len(panels), (PANEL + TITLE) * len(rows)
    svg = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}">',
           f'<rect width="{width}" height="{height}" fill="white"/>']
    for i, (title, path) in enumerate(panels):
        with open(path) as f:
            positions = [tuple(map(float, line.split())) for line in f]
        if len(positions) != n:
            sys.exit(f"draw.py: {path}: {len(positions)} positions for {n} nodes")
        for r, (what, nodes, lines) in enumerate(rows):
            svg += panel(i, r, title + what, positions, lines, nodes)
    svg.append("</svg>")
    out = Path(sys.argv[2])
    source = out.with_suffix(".svg")
    source.write_text("\n".join(svg) + "\n")
    subprocess.run(["rsvg-convert", "-o", str(out), str(source)], check=True)


if __name__ == "__main__":
    main()
