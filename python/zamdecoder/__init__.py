"""Reads ZAM animations (versions 1 and 2) and TAV streams.

    import zamdecoder
    animation = zamdecoder.open("walk.zam")       # or the file's bytes
    animation.width, animation.height, animation.frame_count
    animation.palette                              # [(r, g, b), ...]
    animation.durations_ms, animation.loop
    animation.frame(0)                             # bytes, one palette index a pixel
    numpy.frombuffer(animation.frame_view(0), numpy.uint8)   # no copy

A file that cannot be decoded raises zamdecoder.Error, with the viewer's
message and the cause. "import zamdecoder.pillow" lets Pillow open the files.
"""
from ._zamdecoder import MAX_FILE_SIZE, Animation, Error, __version__, detect, open

__all__ = ["Animation", "Error", "MAX_FILE_SIZE", "detect", "open"]
