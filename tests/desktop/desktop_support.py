"""What the desktop tests share: the installed prefix, the samples, and each
sample's document as the installed zamtool shows it (frames, durations, loop)."""
import functools
import glob
import json
import os
import shutil
import subprocess
import tempfile

from PIL import Image

PREFIX = os.environ["ZAM_PREFIX"]


def animations_in(directory):
    return sorted(glob.glob(os.path.join(directory, "*.zam")) +
                  glob.glob(os.path.join(directory, "*.tav")))


SAMPLES = animations_in(os.environ["ZAM_SAMPLES"])
# The samples and the tests' own animations (one has a frame of delay 0).
ANIMATIONS = SAMPLES + animations_in(os.environ["ZAM_FIXTURES"])
SCRATCH = tempfile.mkdtemp(prefix="zam-desktop-")


def installed(*parts):
    return os.path.join(PREFIX, *parts)


def zamtool(*arguments):
    return subprocess.run([installed("bin", "zamtool"), *arguments], check=True,
                          capture_output=True, text=True).stdout


class Document:
    """One sample as the viewer plays it."""

    def __init__(self, path):
        self.path = path
        info = json.loads(zamtool("info", "--quiet", "--json", path))[0]
        self.kind = info["format"] + ("" if info["format"] != "tav" else str(info["bitsPerPixel"]))
        self.width = info["width"]
        self.height = info["height"]
        self.bits_per_pixel = info["bitsPerPixel"]
        self.durations_ms = [ticks * 100 for ticks in info["frameDelays"]]
        self.loop = info["loop"]
        directory = tempfile.mkdtemp(dir=SCRATCH)
        zamtool("frames", "--quiet", path, "-o", directory)
        self.frames = [Image.open(os.path.join(directory, "frame-%03d.png" % i)).convert("RGB")
                       for i in range(info["frameCount"])]


@functools.lru_cache(maxsize=None)
def document(path):
    return Document(path)


def mime_database():
    """A data folder with the installed MIME package built into a database,
    for XDG_DATA_DIRS."""
    data = tempfile.mkdtemp(dir=SCRATCH)
    os.makedirs(os.path.join(data, "mime", "packages"))
    shutil.copy(installed("share", "mime", "packages", "zamview.xml"),
                os.path.join(data, "mime", "packages"))
    subprocess.run(["update-mime-database", os.path.join(data, "mime")], check=True)
    return data


def truncated_copy(path, length):
    """A broken file: the first bytes of a sample."""
    directory = tempfile.mkdtemp(dir=SCRATCH)
    broken = os.path.join(directory, "broken" + os.path.splitext(path)[1])
    with open(path, "rb") as source, open(broken, "wb") as out:
        out.write(source.read(length))
    return broken


def cleanup():
    shutil.rmtree(SCRATCH, ignore_errors=True)
