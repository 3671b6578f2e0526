"""The installed thumbnailer, run exactly as its .thumbnailer entry says, on
every sample: frame 0 of the document fitted into the requested square."""
import configparser
import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image, ImageChops

import desktop_support as support

ENTRY = support.installed("share", "thumbnailers", "zamview.thumbnailer")


def read_entry():
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(ENTRY)
    return parser["Thumbnailer Entry"]


def run_thumbnailer(size, source, output):
    """The Exec line with its field codes filled in, on the installed PATH."""
    words = shlex.split(read_entry()["Exec"])
    fields = {"%s": str(size), "%i": source, "%o": output}
    environment = dict(os.environ, PATH=support.installed("bin") + ":/usr/bin:/bin")
    return subprocess.run([fields.get(word, word) for word in words], env=environment,
                          capture_output=True, text=True)


class ThumbnailerEntry(unittest.TestCase):
    def test_the_entry_names_the_installed_program_and_both_types(self):
        entry = read_entry()
        self.assertEqual(shutil.which(entry["TryExec"], path=support.installed("bin")),
                         support.installed("bin", "zam-thumbnailer"))
        self.assertEqual(entry["Exec"], "zam-thumbnailer -s %s %i %o")
        self.assertEqual(set(filter(None, entry["MimeType"].split(";"))),
                         {"image/x-zam", "image/x-tav"})

    def test_the_samples_hold_every_kind(self):
        kinds = {support.document(path).kind for path in support.SAMPLES}
        self.assertLessEqual({"zam1", "zam2", "tav1", "tav2", "tav4", "tav8"}, kinds)


class Thumbnails(unittest.TestCase):
    def test_every_sample_gives_frame_0_fitted_into_the_square(self):
        # 40 and 64 reduce the larger frames (area averaging), 64 keeps a
        # 64-pixel frame as it is, 128 and 256 enlarge by whole factors.
        for path in support.ANIMATIONS:
            document = support.document(path)
            frame = document.frames[0]
            for size in (40, 64, 128, 256):
                with self.subTest(sample=os.path.basename(path), size=size):
                    output = os.path.join(tempfile.mkdtemp(dir=support.SCRATCH), "thumbnail.png")
                    result = run_thumbnailer(size, path, output)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    thumbnail = Image.open(output)
                    self.assertEqual(thumbnail.format, "PNG")
                    self.assertEqual(thumbnail.mode, "RGBA")
                    self.assertEqual(thumbnail.getchannel("A").getextrema(), (255, 255))
                    rgb = thumbnail.convert("RGB")
                    if document.width <= size and document.height <= size:
                        factor = min(size // document.width, size // document.height)
                        expected = frame.resize((document.width * factor,
                                                 document.height * factor), Image.NEAREST)
                        self.assertEqual(rgb.size, expected.size)
                        self.assertIsNone(ImageChops.difference(rgb, expected).getbbox())
                    else:
                        self.assertEqual(max(rgb.size), size)
                        self.assertAlmostEqual(rgb.size[0] / rgb.size[1],
                                               document.width / document.height, delta=0.05)
                        # Area averaging, independently: every source pixel
                        # split into width x height parts, then whole blocks
                        # averaged (Pillow's block reduction rounds its own way).
                        out_width, out_height = rgb.size
                        expected = frame.resize((document.width * out_width,
                                                 document.height * out_height),
                                                Image.NEAREST).reduce((document.width,
                                                                       document.height))
                        for low, high in ImageChops.difference(rgb, expected).getextrema():
                            self.assertLessEqual(high, 1)

    def test_a_broken_file_exits_1_and_writes_nothing(self):
        sample = support.SAMPLES[0]
        broken = [support.truncated_copy(path, os.path.getsize(path) // 2)
                  for path in support.SAMPLES]
        broken.append(support.truncated_copy(sample, 0))
        broken.append(os.path.join(support.SCRATCH, "no-such-file.zam"))
        for source in broken:
            with self.subTest(source=source):
                directory = tempfile.mkdtemp(dir=support.SCRATCH)
                result = run_thumbnailer(128, source, os.path.join(directory, "thumbnail.png"))
                self.assertEqual(result.returncode, 1)
                self.assertIn(source, result.stderr)
                self.assertEqual(os.listdir(directory), [])

    def test_an_output_that_cannot_be_written_exits_1(self):
        result = run_thumbnailer(128, support.SAMPLES[0],
                                 os.path.join(support.SCRATCH, "missing", "thumbnail.png"))
        self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    try:
        unittest.main()
    finally:
        support.cleanup()
