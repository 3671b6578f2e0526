// The Python side of an opened animation: the Animation type, the view of
// a frame's pixels, and the Error raised when an open fails.
#pragma once

#include <memory>

#include <pybind11/pybind11.h>
#include <zamdecoder/zamanimation.h>

using ZampyHandle = std::shared_ptr<zam_animation>;

// One opened animation; frame views share its ownership.
struct ZampyAnimation {
    ZampyHandle handle;
};

void ZampyDefineError(pybind11::module_& module);
void ZampyBindAnimation(pybind11::module_& module);
// Opens a path (str or os.PathLike) or a bytes-like file image; raises
// zamdecoder.Error when the open fails.
ZampyAnimation ZampyOpen(const pybind11::object& source, const pybind11::object& greyPalette);
