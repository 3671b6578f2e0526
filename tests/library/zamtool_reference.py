"""What zamtool says of a file: its properties, palette and frames, as the
reference the installed library is checked against."""
import json
import os
import struct
import subprocess
import tempfile

ZAMTOOL = os.environ.get("ZAMTOOL", "zamtool")
SAMPLES = os.environ.get("ZAM_SAMPLES", "samples")


def sample_paths():
    return sorted(os.path.join(SAMPLES, name) for name in os.listdir(SAMPLES)
                  if name.endswith((".zam", ".tav")))


def _run(*args):
    return subprocess.run([ZAMTOOL, args[0], "--quiet", *args[1:]], check=True, capture_output=True,
                          text=True).stdout


def info(path):
    return json.loads(_run("info", "--json", path))[0]


def _unpack(row_bytes, bits, width):
    """Packed pixels, leftmost in the most significant bits, one byte each."""
    per_byte = 8 // bits
    mask = (1 << bits) - 1
    out = bytearray()
    for byte in row_bytes:
        for k in range(per_byte):
            out.append((byte >> (8 - bits * (k + 1))) & mask)
    return bytes(out[:width])


def frames(path):
    """Every frame as one palette index a pixel, rows top first."""
    properties = info(path)
    width, height, bits = properties["width"], properties["height"], properties["bitsPerPixel"]
    row = width * bits // 8
    with tempfile.TemporaryDirectory() as directory:
        _run("frames", path, "-o", directory, "--raw")
        result = []
        for i in range(properties["frameCount"]):
            with open(os.path.join(directory, "frame-%03d.raw" % i), "rb") as raw:
                packed = raw.read()
            result.append(b"".join(_unpack(packed[y * row:(y + 1) * row], bits, width)
                                   for y in range(height)))
        return result


def _png_palette(png):
    """The PLTE entries of a PNG file, as (r, g, b) triples."""
    position = 8
    while position < len(png):
        length, kind = struct.unpack(">I4s", png[position:position + 8])
        if kind == b"PLTE":
            data = png[position + 8:position + 8 + length]
            return [tuple(data[i:i + 3]) for i in range(0, length, 3)]
        position += 12 + length
    raise ValueError("no PLTE chunk")


def palette(path):
    """The palette of zamtool's PNG frames: the entries a frame uses."""
    with tempfile.TemporaryDirectory() as directory:
        _run("frames", path, "-o", directory)
        with open(os.path.join(directory, "frame-000.png"), "rb") as png:
            return _png_palette(png.read())


def durations_ms(path):
    return [ticks * 100 for ticks in info(path)["frameDelays"]]


def frame0_rgb(path):
    """Frame 0 through the palette, as RGB bytes."""
    colours = palette(path)
    return b"".join(bytes(colours[index]) for index in frames(path)[0])
