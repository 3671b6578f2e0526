#!/usr/bin/python3
"""Checks an exported animation against the frames zamtool wrote.

    compare_export.py OUTPUT ZOOM FRAME.png...

Every frame of OUTPUT, composed as a player shows it, must be the next of
the FRAME pictures enlarged ZOOM times by whole pixels, in order; a frame
that repeats the one before may be folded into it. Exits 0 when they agree,
1 with what differs.
"""
import sys

from PIL import Image, ImageSequence


def folded(pictures):
    out = []
    for picture in pictures:
        if not out or out[-1] != picture:
            out.append(picture)
    return out


def main():
    output, zoom, frames = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    expected = []
    for name in frames:
        with Image.open(name) as im:
            rgb = im.convert("RGB")
            expected.append(rgb.resize((rgb.width * zoom, rgb.height * zoom), Image.NEAREST).tobytes())
    with Image.open(output) as im:
        got = [frame.convert("RGB").tobytes() for frame in ImageSequence.Iterator(im)]
        size = im.size
    expected, got = folded(expected), folded(got)
    # A play-once animation ends on frame 0 again.
    if len(got) == len(expected) + 1 and got[-1] == expected[0]:
        got.pop()
    if got != expected:
        same = sum(a == b for a, b in zip(got, expected))
        print(f"{output} ({size[0]}x{size[1]}): {len(got)} frames, expected {len(expected)}; {same} agree")
        return 1
    print(f"{output}: {len(got)} frames at zoom {zoom} as zamtool wrote them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
