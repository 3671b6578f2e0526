// The place-object record.
#include "compose/tav_placement.h"

namespace {

// Decodes the variable-length command that places an object. Its flags and modes bytes decide
// which optional bytes follow the seven fixed ones. TavPlacementRecordBytes has to accept the
// command first, because TavParsePlacement reads the same optional bytes without any bounds check
// of its own.
enum : std::uint8_t {
    TavFlagXNegative = 0x80,
    TavFlagYNegative = 0x40,
    TavFlagMirror = 0x20,
    TavFlagFlip = 0x10,
    TavFlagSpare = 0x08,
    TavFlagTranslucent = 0x04,
    TavFlagClipped = 0x02,
    TavFlagRotated = 0x01,
};

// Optional bytes the flags and modes bytes announce.
int TavPlacementOptionalBytes(std::uint8_t flags, std::uint8_t modes) {
    // These conditions must match the reads in TavParsePlacement one for one. With everything
    // announced the sum is 1 + 1 + 1 + 4 + 1 = 8.
    int n = 0;
    if (modes >> 6) ++n;
    if ((modes >> 4) & 3) ++n;
    if (flags & TavFlagRotated) ++n;
    if (flags & TavFlagClipped) n += 4;
    if (flags & TavFlagTranslucent) ++n;
    return n;
}

}  // namespace

int TavPlacementRecordBytes(const std::uint8_t* command, int available) {
    // Must come before the next line, which reads bytes 3 and 4.
    if (available < TavPlacementFixedBytes) return -1;
    const int total = TavPlacementFixedBytes + TavPlacementOptionalBytes(command[3], command[4]);
    return total <= available ? total : -1;
}

int TavParsePlacement(const std::uint8_t* command, TavPlacement* placement) {
    const std::uint8_t flags = command[3];
    const std::uint8_t modes = command[4];
    TavPlacement& p = *placement;
    p.objectIndex = command[2];
    p.mirrorHorizontal = (flags & TavFlagMirror) ? 1 : 0;
    p.flipVertical = (flags & TavFlagFlip) ? 1 : 0;
    p.spareFlag = (flags & TavFlagSpare) ? 1 : 0;
    p.translucent = (flags & TavFlagTranslucent) ? 1 : 0;
    p.rotated = (flags & TavFlagRotated) ? 1 : 0;
    p.scaleModeX = static_cast<std::uint8_t>(modes >> 6);
    p.scaleModeY = static_cast<std::uint8_t>((modes >> 4) & 3);
    p.mode = modes & 0x0F;
    // Sign and magnitude, not two's complement: magnitude 5 with the flag set gives -5.
    p.x = (flags & TavFlagXNegative) ? -command[5] : command[5];
    p.y = (flags & TavFlagYNegative) ? -command[6] : command[6];

    // The cursor moves only past announced bytes, so offsets shift: flags 0x05 with modes 0 puts
    // the angle at byte 7 and alpha at byte 8.
    const std::uint8_t* q = command + TavPlacementFixedBytes;
    p.scaleX = p.scaleModeX ? *q++ : 0;
    p.scaleY = p.scaleModeY ? *q++ : 0;
    p.angle = p.rotated ? *q++ : 0;
    p.clipped = (flags & TavFlagClipped) ? 1 : 0;
    if (p.clipped) {
        p.clipLeft = q[0];
        p.clipRight = q[1];
        p.clipTop = q[2];
        p.clipBottom = q[3];
        q += 4;
    } else {
        p.clipLeft = p.clipRight = p.clipTop = p.clipBottom = 0;
    }
    p.alpha = p.translucent ? *q : 255;
    return command[1] + 2;
}
