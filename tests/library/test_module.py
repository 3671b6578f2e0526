"""The installed Python module: every sample reads as zamtool reads it; the
file's bytes and its path open alike; frame views share the library's memory;
failures raise zamdecoder.Error with the viewer's message and the cause."""
import gc
import os
import pathlib
import unittest

import numpy
import zamdecoder

import zamtool_reference as reference


class PropertiesAndFrames(unittest.TestCase):
    def test_every_sample_equals_zamtool(self):
        for path in reference.sample_paths():
            with self.subTest(sample=os.path.basename(path)):
                info = reference.info(path)
                animation = zamdecoder.open(path)
                self.assertEqual(
                    (animation.kind, animation.width, animation.height,
                     animation.bits_per_pixel, animation.frame_count, animation.loop),
                    (info["format"], info["width"], info["height"], info["bitsPerPixel"],
                     info["frameCount"], not info["playOnce"]))
                self.assertEqual(animation.durations_ms, reference.durations_ms(path))
                self.assertEqual(animation.palette, reference.palette(path))
                self.assertEqual([animation.frame(i) for i in range(animation.frame_count)],
                                 reference.frames(path))

    def test_bytes_and_paths_open_alike(self):
        path = os.path.join(reference.SAMPLES, "objects-8bpp.tav")
        with open(path, "rb") as sample:
            data = sample.read()
        expected = zamdecoder.open(path)
        for source in (pathlib.Path(path), data, bytearray(data), memoryview(data)):
            with self.subTest(source=type(source).__name__):
                animation = zamdecoder.open(source)
                self.assertEqual(animation.palette, expected.palette)
                self.assertEqual([animation.frame(i) for i in range(len(animation))],
                                 [expected.frame(i) for i in range(len(expected))])


class FrameViews(unittest.TestCase):
    def test_view_is_the_frame_without_a_copy(self):
        animation = zamdecoder.open(os.path.join(reference.SAMPLES, "objects-4bpp.tav"))
        last = animation.frame_count - 1
        view = animation.frame_view(last)
        self.assertEqual((view.shape, view.format, view.readonly),
                         ((animation.height, animation.width), "B", True))
        array = numpy.frombuffer(view, dtype=numpy.uint8)
        again = numpy.frombuffer(animation.frame_view(last), dtype=numpy.uint8)
        # Both arrays point at the library's own frame: no copy was made.
        self.assertEqual(array.ctypes.data, again.ctypes.data)
        self.assertFalse(array.flags.writeable)
        self.assertEqual(array.tobytes(), animation.frame(last))

    def test_view_keeps_the_animation_alive(self):
        animation = zamdecoder.open(os.path.join(reference.SAMPLES, "greys.zam"))
        expected = animation.frame(0)
        view = animation.frame_view(0)
        del animation
        gc.collect()
        zamdecoder.open(os.path.join(reference.SAMPLES, "objects-8bpp.tav"))
        self.assertEqual(view.tobytes(), expected)

    def test_frame_index_out_of_range(self):
        animation = zamdecoder.open(os.path.join(reference.SAMPLES, "walk.zam"))
        for index in (-1, animation.frame_count):
            with self.subTest(index=index):
                with self.assertRaises(IndexError):
                    animation.frame(index)
                with self.assertRaises(IndexError):
                    animation.frame_view(index)


class Failures(unittest.TestCase):
    def test_broken_files_raise_error(self):
        def cut(name):
            with open(os.path.join(reference.SAMPLES, name), "rb") as sample:
                data = sample.read()
            return data[:len(data) // 2]

        cases = [
            ("no such file", "/nonexistent/walk.zam", "File open error!"),
            ("neither format", b"GIF89a, not an animation", "ZAM Decoding fail!"),
            ("stream cut short", cut("objects-8bpp.tav"), "ZAM Decoding ERROR"),
            ("frames cut short", cut("walk.zam"), "ZAM Decoding fail"),
        ]
        for name, source, message in cases:
            with self.subTest(name):
                with self.assertRaises(zamdecoder.Error) as raised:
                    zamdecoder.open(source)
                error = raised.exception
                self.assertIsInstance(error, OSError)
                self.assertEqual(error.message, message)
                self.assertTrue(error.cause)
                self.assertNotEqual(error.code, 0)
                self.assertEqual(str(error), message + ": " + error.cause)
                if message == "ZAM Decoding fail":
                    self.assertGreaterEqual(error.frame, 0)

    def test_neither_path_nor_bytes(self):
        with self.assertRaises(TypeError):
            zamdecoder.open(42)


if __name__ == "__main__":
    unittest.main()
