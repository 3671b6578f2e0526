// zamdecoder._zamdecoder: opens "ZAM" files and "TAV" streams as the viewer
// shows them; the package zamdecoder re-exports it.
#include <string>

#include <pybind11/pybind11.h>
#include <zamdecoder/zamanimation.h>

#include "animation_object.h"

namespace py = pybind11;

namespace {

// "zam1", "zam2", "tav" from a file's first bytes, None for anything else.
py::object ZampyDetect(const py::bytes& prefix)
{
    // The copy carries its length, so zero bytes in the prefix do not end it early.
    const std::string bytes = prefix;
    const int kind = zam_detect(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (kind == ZAM_KIND_NONE)
        return py::none();
    return py::str(zam_kind_name(kind));
}

}  // namespace

PYBIND11_MODULE(_zamdecoder, module)
{
    module.doc() = "Decoding of ZAM animations and TAV streams into palette-indexed frames.";
    // Comes first because a failing open raises through the static type pointer set here.
    ZampyDefineError(module);
    // Registered before open is defined, so that pybind11 can write the Python name Animation in
    // the signature it generates for open.
    ZampyBindAnimation(module);

    // kw_only makes a second positional argument a TypeError, so a palette path has to be named.
    module.def("open", &ZampyOpen, py::arg("source"), py::kw_only(),
               py::arg("grey_palette") = py::none(),
               "open(source, *, grey_palette=None) -> Animation\n\n"
               "Decodes every frame of a file. source is a path (str or os.PathLike) or the\n"
               "file's bytes (any bytes-like object). grey_palette names the 16-grey palette\n"
               "file 4-bit files without a palette of their own use, instead of the search\n"
               "for 16gray.pal. Raises zamdecoder.Error when the file cannot be decoded.");
    module.def("detect", &ZampyDetect, py::arg("prefix"),
               "detect(prefix) -> 'zam1', 'zam2', 'tav' or None, from a file's first bytes.");
    module.attr("MAX_FILE_SIZE") = ZAM_MAX_FILE_SIZE;
    // Joined from the macros of the header this module is compiled with, so it follows that header
    // without a second place to edit.
    module.attr("__version__") = std::to_string(ZAM_VERSION_MAJOR) + "." +
                                 std::to_string(ZAM_VERSION_MINOR) + "." +
                                 std::to_string(ZAM_VERSION_PATCH);
}
