"""Decodes an animation with Pillow, as an independent reader of what we write.

decode_animation.py FILE RGB_OUT   prints the animation's properties, one per line
                                   ("frames N", "size W H", "loop L|none", "durations D..."),
                                   and writes every frame, composed as a player shows it,
                                   as RGB bytes to RGB_OUT
decode_animation.py --sheet JSON   prints "meta W H LOOP IMAGE" and one
                                   "frame NAME X Y W H DURATION" line a frame
"""
import json
import sys

from PIL import Image, ImageSequence


def animation(path, out):
    with Image.open(path) as im:
        durations = []
        with open(out, "wb") as rgb:
            for frame in ImageSequence.Iterator(im):
                frame.load()  # WebP sets a frame's duration when it loads it
                durations.append(frame.info.get("duration", 0))
                rgb.write(frame.convert("RGB").tobytes())
        print("format", im.format)
        print("frames", len(durations))
        print("size", im.width, im.height)
        loop = im.info.get("loop")
        print("loop", "none" if loop is None else loop)
        print("durations", *[int(round(d)) for d in durations])


def sheet(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    meta = data["meta"]
    print("meta", meta["size"]["w"], meta["size"]["h"], str(meta["loop"]).lower(), meta["image"])
    for entry in data["frames"]:
        r = entry["frame"]
        print("frame", entry["filename"], r["x"], r["y"], r["w"], r["h"], entry["duration"])


if __name__ == "__main__":
    if sys.argv[1] == "--sheet":
        sheet(sys.argv[2])
    else:
        animation(sys.argv[1], sys.argv[2])
