#!/usr/bin/python3
"""Finds a decoded frame, exactly, in a screenshot.

    find_frame.py SHOT FRAME.png... [--zoom N] [--at X,Y]

Prints "NAME X Y" for the first frame whose picture, enlarged N times by
whole pixels, appears pixel for pixel in SHOT (at X,Y only, when given), and
exits 0; exits 1 when none does.
"""
import argparse
import os
import sys

from PIL import Image


def rows_of(image):
    data = image.tobytes()
    stride = image.width * 3
    return [data[y * stride:(y + 1) * stride] for y in range(image.height)]


def anchor_row(rows):
    # The row with the most changes of colour finds the fewest false starts.
    def changes(row):
        return sum(row[i:i + 3] != row[i + 3:i + 6] for i in range(0, len(row) - 3, 3))
    return max(range(len(rows)), key=lambda y: changes(rows[y]))


def find(shot_rows, shot_width, frame_rows, at=None):
    height = len(frame_rows)
    width = len(frame_rows[0]) // 3
    if at is not None:
        x, y = at
        if y + height > len(shot_rows) or x + width > shot_width:
            return None
        ok = all(shot_rows[y + r][3 * x:3 * (x + width)] == frame_rows[r] for r in range(height))
        return (x, y) if ok else None
    anchor = anchor_row(frame_rows)
    wanted = frame_rows[anchor]
    for y in range(anchor, len(shot_rows) - (height - anchor) + 1):
        row = shot_rows[y]
        start = row.find(wanted)
        while start >= 0:
            if start % 3 == 0:
                x, top = start // 3, y - anchor
                if all(shot_rows[top + r][start:start + 3 * width] == frame_rows[r]
                       for r in range(height)):
                    return (x, top)
            start = row.find(wanted, start + 1)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shot")
    parser.add_argument("frames", nargs="+")
    parser.add_argument("--zoom", type=int, default=1)
    parser.add_argument("--at")
    args = parser.parse_args()
    shot = Image.open(args.shot).convert("RGB")
    shot_rows = rows_of(shot)
    at = tuple(int(v) for v in args.at.split(",")) if args.at else None
    for path in args.frames:
        frame = Image.open(path).convert("RGB")
        if args.zoom != 1:
            frame = frame.resize((frame.width * args.zoom, frame.height * args.zoom), Image.NEAREST)
        found = find(shot_rows, shot.width, rows_of(frame), at)
        if found:
            print(os.path.basename(path), found[0], found[1])
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
