#!/usr/bin/env python3
"""Draws the tool bar icons into Resources/ (22 x 22 RGBA PNGs, no dependencies)."""
import math
import os
import struct
import zlib

SIZE = 22
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources")

DARK = (40, 40, 48, 255)
BLUE = (40, 90, 200, 255)
GREEN = (30, 140, 60, 255)
RED = (200, 30, 30, 255)
GREY = (150, 150, 160, 255)
WHITE = (250, 250, 250, 255)


class Icon:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def dot(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0, c)
        self.rect(x0, y1, x1, y1, c)
        self.rect(x0, y0, x0, y1, c)
        self.rect(x1, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            self.rect(x - width // 2, y - width // 2, x + (width - 1) // 2,
                      y + (width - 1) // 2, c)

    def circle(self, cx, cy, r, c, fill=None):
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x - cx, y - cy)
                if fill and d < r - 0.5:
                    self.dot(x, y, fill)
                if abs(d - r) < 0.75:
                    self.dot(x, y, c)

    def png(self, name):
        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(
                ">I", zlib.crc32(body) & 0xFFFFFFFF)

        data = (b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


def arrow_left(i, x, y, c):
    for k in range(4):
        i.rect(x + k, y - k, x + k, y + k, c)


def align(name, vertical, flip):
    i = Icon()
    bars = [(4, 12), (9, 8), (14, 15)]
    for pos, length in bars:
        for w in range(3):
            a = 4 if not flip else 18 - length
            if vertical:
                i.rect(pos + w, a, pos + w, a + length - 1, BLUE)
            else:
                i.rect(a, pos + w, a + length - 1, pos + w, BLUE)
    edge = 2 if not flip else 19
    if vertical:
        i.rect(1, edge, 20, edge, DARK)
    else:
        i.rect(edge, 1, edge, 20, DARK)
    i.png(name)


def main():
    os.makedirs(OUT, exist_ok=True)

    i = Icon()  # undo: a hooked arrow pointing left
    i.line(6, 8, 14, 8, DARK, 2)
    i.line(14, 8, 17, 11, DARK, 2)
    i.line(17, 11, 17, 14, DARK, 2)
    i.line(17, 14, 14, 17, DARK, 2)
    arrow_left(i, 2, 8, DARK)
    i.png("undo.png")

    align("designer_left.png", False, False)
    align("designer_right.png", False, True)
    align("designer_up.png", True, False)
    align("designer_down.png", True, True)

    i = Icon()  # equal spaces: three bars, equal gaps marked below
    for x in (3, 10, 17):
        i.rect(x, 2, x + 1, 14, BLUE)
    for x0, x1 in ((5, 9), (12, 16)):
        i.line(x0, 18, x1, 18, DARK)
        i.rect(x0, 16, x0, 20, DARK)
        i.rect(x1, 16, x1, 20, DARK)
    i.png("equalspace.png")

    i = Icon()  # equal sizes: two boxes of one size
    i.frame(2, 5, 9, 16, BLUE)
    i.frame(12, 5, 19, 16, BLUE)
    i.line(2, 19, 9, 19, DARK)
    i.line(12, 19, 19, 19, DARK)
    i.png("equalsize.png")

    i = Icon()  # new window: a framed window with a plus
    i.frame(1, 3, 15, 19, DARK)
    i.rect(2, 4, 14, 18, WHITE)
    i.rect(8, 4, 8, 18, GREY)
    i.rect(2, 11, 14, 11, GREY)
    i.rect(17, 2, 17, 8, GREEN)
    i.rect(14, 5, 20, 5, GREEN)
    i.png("newwindow.png")

    i = Icon()  # copy: two overlapping sheets
    i.rect(2, 2, 12, 14, WHITE)
    i.frame(2, 2, 12, 14, DARK)
    i.rect(8, 7, 19, 19, WHITE)
    i.frame(8, 7, 19, 19, DARK)
    for y in (10, 13, 16):
        i.rect(10, y, 17, y, GREY)
    i.png("editcopy.png")

    i = Icon()  # print: a printer with a sheet
    i.rect(6, 2, 15, 8, WHITE)
    i.frame(6, 2, 15, 8, DARK)
    i.rect(2, 8, 19, 15, GREY)
    i.frame(2, 8, 19, 15, DARK)
    i.rect(6, 13, 15, 19, WHITE)
    i.frame(6, 13, 15, 19, DARK)
    i.dot(17, 10, GREEN)
    i.png("print.png")

    i = Icon()  # DXF: a drafting triangle over a line
    i.line(3, 18, 18, 18, DARK)
    i.line(3, 18, 3, 3, BLUE, 2)
    i.line(3, 3, 17, 17, BLUE, 2)
    i.circle(16, 6, 3, DARK)
    i.png("dxf.png")

    i = Icon()  # delete: a red cross
    i.line(4, 4, 17, 17, RED, 3)
    i.line(4, 17, 17, 4, RED, 3)
    i.png("delete.png")

    i = Icon()  # clear alarms: a clock
    i.circle(10.5, 10.5, 8, DARK, WHITE)
    i.line(11, 11, 11, 5, DARK)
    i.line(11, 11, 15, 13, DARK)
    i.png("designer_timeedit.png")


if __name__ == "__main__":
    main()
