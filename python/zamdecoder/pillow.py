"""Pillow plugin: importing it lets Image.open read ZAM files and TAV streams.

Images are mode "P" with the animation's palette; n_frames, is_animated,
seek() and tell() walk the frames, info["duration"] is the current frame's
duration in ms. info["loop"] is 0 for an animation that repeats; an animation
that plays once has no "loop", as Pillow's GIF reader does for such files, so
that saving it as a GIF keeps it playing once. (Pillow's WebP writer loops
unless given loop=1.)
"""
from io import BytesIO

from PIL import Image, ImageFile, ImagePalette

import zamdecoder


class _AnimationImageFile(ImageFile.ImageFile):
    _kinds = ()

    def _open(self):
        if zamdecoder.detect(self.fp.read(16)) not in self._kinds:
            raise SyntaxError("not a %s file" % self.format)
        self.fp.seek(0)
        # zamdecoder.Error (an OSError) tells the viewer's message and the cause.
        self._animation = zamdecoder.open(self.fp.read(zamdecoder.MAX_FILE_SIZE + 1))
        animation = self._animation
        self._set_mode("P")
        self._size = (animation.width, animation.height)
        self.palette = ImagePalette.raw(
            "RGB", bytes(channel for entry in animation.palette for channel in entry))
        self.n_frames = animation.frame_count
        self.is_animated = self.n_frames > 1
        if animation.loop:
            self.info["loop"] = 0
        self._frame = 0
        self._loaded_frame = -1
        self._show_frame()

    def _set_mode(self, mode):
        # Pillow 10.1 made mode a read-only property over _mode.
        if isinstance(getattr(type(self), "mode", None), property):
            self._mode = mode
        else:
            self.mode = mode

    def _show_frame(self):
        self.info["duration"] = self._animation.durations_ms[self._frame]
        # A bare raw mode: with (mode, stride, orientation) Pillow would map
        # the file itself, which holds the coded stream, not these pixels.
        self.tile = [("raw", (0, 0) + self.size, 0, "P")]

    def seek(self, frame):
        if not self._seek_check(frame):
            return
        self._frame = frame
        self._show_frame()

    def tell(self):
        return self._frame

    def load(self):
        if self._loaded_frame != self._frame:
            # The frames are decoded already; the raw decoder copies one in.
            if self.fp and self._exclusive_fp:
                self.fp.close()
            self.fp = BytesIO(self._animation.frame(self._frame))
            self._loaded_frame = self._frame
        return super().load()


class ZamImageFile(_AnimationImageFile):
    format = "ZAM"
    format_description = "ZAM handset animation"
    _kinds = ("zam1", "zam2")


class TavImageFile(_AnimationImageFile):
    format = "TAV"
    format_description = "TAV handset animation stream"
    _kinds = ("tav",)


def _accepts(kinds):
    return lambda prefix: zamdecoder.detect(prefix[:16]) in kinds


for _plugin, _extension, _mime in ((ZamImageFile, ".zam", "image/x-zam"),
                                   (TavImageFile, ".tav", "image/x-tav")):
    Image.register_open(_plugin.format, _plugin, _accepts(_plugin._kinds))
    Image.register_extension(_plugin.format, _extension)
    Image.register_mime(_plugin.format, _mime)
