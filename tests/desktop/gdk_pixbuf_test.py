"""The installed gdk-pixbuf loader, found through a loaders.cache that
gdk-pixbuf-query-loaders builds over it: every sample as a GdkPixbufAnimation
whose frames and delays are the document's, played as the viewer plays."""
import os
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image, ImageChops

import desktop_support as support

GLib = GdkPixbuf = None


def setUpModule():
    """Points gdk-pixbuf at a cache of the installed module alone, and GIO
    (which tells gdk-pixbuf a file's type) at the installed MIME package."""
    global GLib, GdkPixbuf
    module = support.installed(os.environ["ZAM_PIXBUF_MODULEDIR"], "libpixbufloader-zam.so")
    cache = os.path.join(support.SCRATCH, "loaders.cache")
    with open(cache, "w") as out:
        subprocess.run([os.environ["ZAM_PIXBUF_QUERY_LOADERS"], module], stdout=out, check=True)
    os.environ["GDK_PIXBUF_MODULE_FILE"] = cache
    os.environ["XDG_DATA_HOME"] = tempfile.mkdtemp(dir=support.SCRATCH)
    os.environ["XDG_DATA_DIRS"] = support.mime_database() + ":/usr/share"
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GLib, GdkPixbuf


def picture(pixbuf):
    """A pixbuf as a Pillow RGB image."""
    return Image.frombytes("RGB", (pixbuf.get_width(), pixbuf.get_height()), pixbuf.get_pixels(),
                           "raw", "RGB", pixbuf.get_rowstride())


class Clock:
    """Times handed to the animation's iterator, in ms from an arbitrary start."""

    def __init__(self):
        self.ms = 1_000_000_000

    def time(self):
        value = GLib.TimeVal()
        value.tv_sec, rest = divmod(self.ms, 1000)
        value.tv_usec = rest * 1000
        return value


class Animations(unittest.TestCase):
    def assertSamePicture(self, pixbuf, frame, message):
        self.assertFalse(pixbuf.get_has_alpha(), message)
        self.assertIsNone(ImageChops.difference(picture(pixbuf), frame).getbbox(), message)

    def test_every_sample_plays_the_documents_frames_with_its_delays(self):
        for path in support.ANIMATIONS:
            document = support.document(path)
            with self.subTest(sample=os.path.basename(path)):
                animation = GdkPixbuf.PixbufAnimation.new_from_file(path)
                self.assertEqual((animation.get_width(), animation.get_height()),
                                 (document.width, document.height))
                self.assertEqual(animation.is_static_image(), len(document.frames) == 1)
                self.assertSamePicture(animation.get_static_image(), document.frames[0], "static")

                clock = Clock()
                iterator = animation.get_iter(clock.time())
                for index, frame in enumerate(document.frames):
                    duration = document.durations_ms[index]
                    self.assertSamePicture(iterator.get_pixbuf(), frame, "frame %d" % index)
                    if duration == 0:
                        break
                    self.assertEqual(iterator.get_delay_time(), duration)
                    # Half-way through the frame nothing changes.
                    clock.ms += duration // 2
                    self.assertFalse(iterator.advance(clock.time()))
                    self.assertEqual(iterator.get_delay_time(), duration - duration // 2)
                    clock.ms += duration - duration // 2
                    iterator.advance(clock.time())
                else:
                    # After the last frame: frame 0 again, or frame 0 for ever.
                    self.assertSamePicture(iterator.get_pixbuf(), document.frames[0],
                                           "after the last")
                    if document.loop:
                        self.assertEqual(iterator.get_delay_time(), document.durations_ms[0])
                        cycle = sum(document.durations_ms)
                        last = len(document.frames) - 1
                        clock.ms += 1000 * cycle + cycle - document.durations_ms[last]
                        iterator.advance(clock.time())
                        self.assertSamePicture(iterator.get_pixbuf(), document.frames[last],
                                               "a thousand cycles later")
                        continue
                # Play-once after its last frame, or a frame of delay 0: for ever.
                shown = iterator.get_pixbuf()
                self.assertEqual(iterator.get_delay_time(), -1)
                clock.ms += 3_600_000
                self.assertFalse(iterator.advance(clock.time()))
                self.assertSamePicture(iterator.get_pixbuf(), picture(shown), "an hour later")

    def test_files_are_known_by_content_and_through_the_incremental_loader(self):
        for path in support.SAMPLES:
            document = support.document(path)
            with self.subTest(sample=os.path.basename(path)):
                unnamed = os.path.join(tempfile.mkdtemp(dir=support.SCRATCH), "animation")
                shutil.copy(path, unnamed)
                pixbuf = GdkPixbuf.Pixbuf.new_from_file(unnamed)
                self.assertSamePicture(pixbuf, document.frames[0], "by content")

                loader = GdkPixbuf.PixbufLoader()
                with open(path, "rb") as source:
                    data = source.read()
                for start in range(0, len(data), 100):
                    loader.write(data[start:start + 100])
                loader.close()
                self.assertEqual(loader.get_format().get_name(), "zam")
                self.assertSamePicture(loader.get_pixbuf(), document.frames[0], "loader")
                iterator = loader.get_animation().get_iter(Clock().time())
                self.assertEqual(iterator.get_delay_time(), document.durations_ms[0])

                format_, width, height = GdkPixbuf.Pixbuf.get_file_info(path)
                self.assertEqual((format_.get_name(), width, height),
                                 ("zam", document.width, document.height))
                self.assertLessEqual({"image/x-zam", "image/x-tav"}, set(format_.get_mime_types()))

    def test_a_broken_file_is_an_error(self):
        for path in support.SAMPLES:
            broken = support.truncated_copy(path, os.path.getsize(path) // 2)
            with self.subTest(sample=os.path.basename(path)):
                with self.assertRaises(GLib.Error):
                    GdkPixbuf.PixbufAnimation.new_from_file(broken)
                with self.assertRaises(GLib.Error):
                    GdkPixbuf.Pixbuf.new_from_file(broken)


if __name__ == "__main__":
    try:
        unittest.main()
    finally:
        support.cleanup()
