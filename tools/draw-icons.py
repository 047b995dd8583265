#!/usr/bin/env python3
"""Draws the program's icons into icons/: the tray's mark (a fan of five bars on its dot) in white on
the blue rounded tile, with ImageMagick, at each size. The tray image
itself (icons/tray-36.png) is not drawn here."""
import math
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

ICONS = Path(__file__).resolve().parent.parent / 'icons'
BLUE = '#2f6fed'

# The mark in the tray image's 36-unit grid: the bars turn about PIVOT, DOT sits under them.
PIVOT = (8.1, 27.0)
DOT = (8.6, 27.6, 4.4)
BAR_LENGTH, BAR_WIDTH = 22.6, 3.2
ANGLES = (90, 67.5, 45, 22.5, 0)
MARK_CENTRE = (17.5, 18.0)
SCALE = 19.5


class Grid:
    """The mark's 36-unit grid placed on a tile of `size` pixels. The vertical and the level bar
    are snapped to whole pixels, so the mark stays crisp at 32 px."""

    def __init__(self, size):
        self.scale = SCALE * size / 1024
        self.bar = max(1, round(BAR_WIDTH * self.scale))
        half = self.bar / 2
        px = size / 2 + (PIVOT[0] - MARK_CENTRE[0]) * self.scale
        py = size / 2 + (PIVOT[1] - MARK_CENTRE[1]) * self.scale
        self.pivot = (round(px - half) + half, round(py - half) + half)

    def at(self, x, y):
        return (self.pivot[0] + (x - PIVOT[0]) * self.scale, self.pivot[1] + (y - PIVOT[1]) * self.scale)


def mark_primitives(grid):
    draws = []
    for angle in ANGLES:
        t = math.radians(angle)
        dx, dy = math.cos(t), -math.sin(t)
        length = BAR_LENGTH * grid.scale
        nx, ny = -dy * grid.bar / 2, dx * grid.bar / 2
        px, py = grid.pivot
        ex, ey = px + dx * length, py + dy * length
        corners = [(px + nx, py + ny), (ex + nx, ey + ny), (ex - nx, ey - ny), (px - nx, py - ny)]
        # ImageMagick's polygon covers [x, x + 1) for a vertex at x: shift by half a pixel.
        draws.append('polygon ' + ' '.join(f'{x - 0.5:.3f},{y - 0.5:.3f}' for x, y in corners))
    cx, cy = grid.at(DOT[0], DOT[1])
    r = DOT[2] * grid.scale
    draws.append(f'circle {cx - 0.5:.3f},{cy - 0.5:.3f} {cx - 0.5 + r:.3f},{cy - 0.5:.3f}')
    return draws


def draw(size, out):
    margin = round(size * 4 / 128)
    radius = size * 22 / 128
    args = ['convert', '-size', f'{size}x{size}', 'xc:none',
            '-fill', BLUE, '-draw', f'roundrectangle {margin},{margin} {size - margin - 1},{size - margin - 1} {radius:.2f},{radius:.2f}',
            '-fill', 'white']
    for primitive in mark_primitives(Grid(size)):
        args += ['-draw', primitive]
    subprocess.run(args + ['-depth', '8', '-define', 'png:color-type=6', str(out)], check=True)


def icns(entries, out):
    body = b''.join(kind + struct.pack('>I', 8 + len(data)) + data for kind, data in entries)
    out.write_bytes(b'icns' + struct.pack('>I', 8 + len(body)) + body)


def main():
    with tempfile.TemporaryDirectory() as work:
        sizes = {16: Path(work) / '16.png', 32: ICONS / '32x32.png', 128: ICONS / '128x128.png', 256: ICONS / '128x128@2x.png'}
        for size, out in sizes.items():
            draw(size, out)
        subprocess.run(['convert', *(str(sizes[s]) for s in (256, 128, 32, 16)), str(ICONS / 'icon.ico')], check=True)
        icns([(b'ic07', sizes[128].read_bytes()), (b'ic08', sizes[256].read_bytes())], ICONS / 'icon.icns')
    return 0


if __name__ == '__main__':
    sys.exit(main())
