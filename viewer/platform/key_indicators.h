// The lock keys shown in the status bar: caps lock, num lock, scroll lock.
//
// Qt reports no lock state, so it is read from the window system where one
// can be asked (XKB under X11, XWayland included); elsewhere, and on the
// offscreen platform, every lock reads as off.
#pragma once

struct KeyIndicators {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
    bool operator==(const KeyIndicators&) const = default;
};

KeyIndicators QueryKeyIndicators();
