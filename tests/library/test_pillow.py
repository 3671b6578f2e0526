"""The Pillow plugin of the installed module: Image.open reads every sample
as the module does (mode P, palette, frames, durations, loop); such an image
saves through Pillow's own GIF and WebP writers and reads back the same."""
import io
import os
import unittest

from PIL import Image, ImageSequence, features

import zamdecoder
import zamdecoder.pillow  # noqa: F401  (registers the formats)

import zamtool_reference as reference


def rgb_frames(image):
    """(RGB bytes, duration) of each frame, identical neighbours merged, as
    Pillow's GIF writer merges them."""
    frames = []
    for frame in ImageSequence.Iterator(image):
        pixels = frame.convert("RGB").tobytes()
        duration = frame.info.get("duration", 0)
        if frames and frames[-1][0] == pixels:
            frames[-1][1] += duration
        else:
            frames.append([pixels, duration])
    return frames


class PillowReads(unittest.TestCase):
    def test_every_sample_as_the_module_reads_it(self):
        for path in reference.sample_paths():
            with self.subTest(sample=os.path.basename(path)):
                animation = zamdecoder.open(path)
                with Image.open(path) as image:
                    self.assertEqual(image.format, "TAV" if path.endswith(".tav") else "ZAM")
                    self.assertEqual((image.mode, image.size, image.n_frames, image.is_animated),
                                     ("P", (animation.width, animation.height),
                                      animation.frame_count, animation.frame_count > 1))
                    self.assertEqual(image.info.get("loop"), 0 if animation.loop else None)
                    palette = [c for entry in animation.palette for c in entry]
                    self.assertEqual(image.getpalette()[:len(palette)], palette)
                    frames, durations = [], []
                    for i in range(image.n_frames):
                        image.seek(i)
                        self.assertEqual(image.tell(), i)
                        frames.append(image.tobytes())
                        durations.append(image.info["duration"])
                    self.assertEqual(frames, reference.frames(path))
                    self.assertEqual(durations, reference.durations_ms(path))
                    with self.assertRaises(EOFError):
                        image.seek(image.n_frames)

    def test_seeking_back_and_forth(self):
        path = os.path.join(reference.SAMPLES, "objects-2bpp.tav")
        expected = reference.frames(path)
        with Image.open(path) as image:
            for i in (3, 1, 1, 0, image.n_frames - 1, 2):
                image.seek(i)
                self.assertEqual(image.tobytes(), expected[i])

    def test_file_objects_and_content_not_name(self):
        path = os.path.join(reference.SAMPLES, "greys.zam")
        with open(path, "rb") as sample:
            data = sample.read()
        with Image.open(io.BytesIO(data)) as image:
            self.assertEqual((image.format, image.tobytes()), ("ZAM", reference.frames(path)[0]))

    def test_broken_file_raises_the_module_error(self):
        with open(os.path.join(reference.SAMPLES, "objects-1bpp.tav"), "rb") as sample:
            data = sample.read()
        with self.assertRaises(zamdecoder.Error) as raised:
            Image.open(io.BytesIO(data[:len(data) // 2]))
        self.assertEqual(raised.exception.message, "ZAM Decoding ERROR")


class PillowWrites(unittest.TestCase):
    def round_trip(self, path, format, **options):
        with Image.open(path) as image:
            expected = rgb_frames(image)
            image.seek(0)
            out = io.BytesIO()
            image.save(out, format=format, save_all=True, **options)
        out.seek(0)
        with Image.open(out) as written:
            self.assertEqual(written.format, format)
            return expected, rgb_frames(written), written.info

    def test_gif_reads_back_equal(self):
        for path in reference.sample_paths():
            with self.subTest(sample=os.path.basename(path)):
                expected, written, info = self.round_trip(path, "GIF")
                self.assertEqual([pixels for pixels, _ in written],
                                 [pixels for pixels, _ in expected])
                self.assertEqual([ms for _, ms in written], [ms for _, ms in expected])
                self.assertEqual(info.get("loop"), 0 if zamdecoder.open(path).loop else None)

    @unittest.skipUnless(features.check("webp_anim"), "Pillow without animated WebP")
    def test_webp_reads_back_equal(self):
        for name in ("walk.zam", "cover.zam", "objects-8bpp.tav"):
            with self.subTest(sample=name):
                expected, written, _ = self.round_trip(
                    os.path.join(reference.SAMPLES, name), "WEBP", lossless=True)
                self.assertEqual([pixels for pixels, _ in written],
                                 [pixels for pixels, _ in expected])


if __name__ == "__main__":
    unittest.main()
