/*
 * Turns animations of the C interface into Python objects. An open converts its source to a path
 * or a held buffer, decodes with the interpreter lock released, and puts the result under shared
 * ownership before looking at its status, so a failed open raises Error and frees the animation on
 * the way out. The getters read through that handle and build new Python values, while a frame
 * view shares the handle instead of copying pixels. The error type sits in a static pointer, which
 * must be set before an open can fail.
 */
#include "animation_object.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace py = pybind11;

namespace {

// zamdecoder.Error, a subclass of OSError; made once, when the module loads.
PyObject* zampyErrorType = nullptr;

// The pixels of one frame, exported read-only through the buffer protocol.
struct ZampyFrameBuffer {
    // Keeps the animation, and with it the memory behind pixels, alive while Python holds a view.
    ZampyHandle owner;
    const uint8_t* pixels;
    py::ssize_t width;
    py::ssize_t height;
};

// A bytes-like object held for the length of one open.
class ZampyBuffer {
public:
    explicit ZampyBuffer(const py::object& source) {
        // PyBUF_SIMPLE asks for one contiguous run of bytes. When the request fails the
        // constructor throws, so the destructor does not run and no unfilled view is released.
        if (PyObject_GetBuffer(source.ptr(), &view_, PyBUF_SIMPLE) != 0)
            throw py::error_already_set();
    }
    ~ZampyBuffer() { PyBuffer_Release(&view_); }
    // A copy would release the same view twice.
    ZampyBuffer(const ZampyBuffer&) = delete;
    ZampyBuffer& operator=(const ZampyBuffer&) = delete;
    const uint8_t* data() const { return static_cast<const uint8_t*>(view_.buf); }
    size_t size() const { return static_cast<size_t>(view_.len); }

private:
    Py_buffer view_{};
};

// A bytes object has no __fspath__, so ZampyOpen takes it as the contents of a file, not as a
// name.
bool ZampyIsPath(const py::object& source) {
    return py::isinstance<py::str>(source) || py::hasattr(source, "__fspath__");
}

std::string ZampyPath(const py::object& path) {
    std::string bytes = py::module_::import("os").attr("fsencode")(path).cast<std::string>();
    // The C interface gets the path as a zero-terminated string, so a name such as "a\0b" would be
    // cut to "a" and open another file.
    if (bytes.find('\0') != std::string::npos)
        throw py::value_error("embedded null byte in path");
    return bytes;
}

// The animation must still be alive here: its error is copied into the Python exception before the
// throw unwinds the caller, whose handle then frees it.
[[noreturn]] void ZampyRaiseOpenError(const zam_animation* animation) {
    zam_error_info info{};
    zam_animation_error_info(animation, &info);
    const std::string message = zam_animation_message(animation);
    const std::string cause = zam_animation_cause(animation);
    py::object error = py::reinterpret_borrow<py::object>(zampyErrorType)(
        cause.empty() ? message : message + ": " + cause);
    error.attr("message") = message;
    error.attr("cause") = cause;
    error.attr("code") = info.error;
    error.attr("stage") = info.stage;
    error.attr("frame") = info.frame;
    error.attr("object") = info.object;
    error.attr("offset") = info.offset;
    // Makes the finished instance, attributes included, the pending Python exception;
    // error_already_set then picks it up and carries it through the C++ frames.
    PyErr_SetObject(zampyErrorType, error.ptr());
    throw py::error_already_set();
}

// Negative indices do not count from the end as in a Python list: with 3 decoded frames 0 to 2
// pass, and -1 and 3 raise IndexError.
int ZampyFrameIndex(const ZampyAnimation& animation, int index) {
    if (index < 0 || index >= zam_animation_decoded_frames(animation.handle.get()))
        throw py::index_error("frame index out of range");
    return index;
}

py::list ZampyPalette(const ZampyAnimation& animation) {
    const zam_animation* a = animation.handle.get();
    const uint8_t* table = zam_animation_palette(a);
    py::list palette;
    // Entries are packed three bytes each, so colour 5 is read from bytes 15, 16 and 17.
    for (int i = 0; i < zam_animation_colour_count(a); ++i)
        palette.append(py::make_tuple(table[3 * i], table[3 * i + 1], table[3 * i + 2]));
    return palette;
}

py::list ZampyDurations(const ZampyAnimation& animation) {
    const zam_animation* a = animation.handle.get();
    py::list durations;
    for (int i = 0; i < zam_animation_frame_count(a); ++i)
        durations.append(zam_animation_duration_ms(a, i));
    return durations;
}

py::bytes ZampyFrameBytes(const ZampyAnimation& animation, int index) {
    const zam_animation* a = animation.handle.get();
    const uint8_t* pixels = zam_animation_frame(a, ZampyFrameIndex(animation, index));
    // The width is widened first, so the product is computed in size_t and not in int.
    return py::bytes(reinterpret_cast<const char*>(pixels),
                     static_cast<size_t>(zam_animation_width(a)) * zam_animation_height(a));
}

py::memoryview ZampyFrameView(const ZampyAnimation& animation, int index) {
    const zam_animation* a = animation.handle.get();
    // Copies the shared handle, so the view stays valid after the Animation object itself is
    // collected.
    ZampyFrameBuffer frame{animation.handle, zam_animation_frame(a, ZampyFrameIndex(animation, index)),
                           zam_animation_width(a), zam_animation_height(a)};
    return py::memoryview(py::cast(std::move(frame)));
}

std::string ZampyRepr(const ZampyAnimation& animation) {
    const zam_animation* a = animation.handle.get();
    return "<zamdecoder.Animation " + std::string(zam_kind_name(zam_animation_kind(a))) + " " +
           std::to_string(zam_animation_width(a)) + "x" + std::to_string(zam_animation_height(a)) +
           ", " + std::to_string(zam_animation_bits_per_pixel(a)) + " bits per pixel, " +
           std::to_string(zam_animation_frame_count(a)) + " frames>";
}

// A getter of one integer property of the C interface.
template <int (*Get)(const zam_animation*)>
int ZampyGet(const ZampyAnimation& animation) {
    return Get(animation.handle.get());
}

}  // namespace

void ZampyDefineError(py::module_& module) {
    zampyErrorType = PyErr_NewExceptionWithDoc(
        "zamdecoder.Error",
        "A file that cannot be opened or decoded. Attributes: message (the viewer's\n"
        "message, such as 'ZAM Decoding fail'), cause (what failed and where), code\n"
        "(the cause's number), stage, frame, object and offset (-1 where unknown).",
        PyExc_OSError, nullptr);
    if (!zampyErrorType)
        throw py::error_already_set();
    // add_object takes a reference of its own; the static pointer keeps the one from the type's
    // creation.
    module.add_object("Error", py::handle(zampyErrorType));
}

ZampyAnimation ZampyOpen(const py::object& source, const py::object& greyPalette) {
    zam_animation_options options{};
    // Declared outside the if because options keeps a pointer into it until the open returns.
    std::string greyPalettePath;
    if (!greyPalette.is_none()) {
        greyPalettePath = ZampyPath(greyPalette);
        options.grey_palette_path = greyPalettePath.c_str();
    }

    zam_animation* opened = nullptr;
    if (ZampyIsPath(source)) {
        // fsencode runs Python code, so the path is converted while the lock is still held.
        const std::string path = ZampyPath(source);
        py::gil_scoped_release unlocked;
        opened = zam_animation_open_file(path.c_str(), &options);
    } else if (PyObject_CheckBuffer(source.ptr())) {
        ZampyBuffer file(source);
        // Declared after file, so it is destroyed first: the lock is held again when the buffer is
        // released.
        py::gil_scoped_release unlocked;
        opened = zam_animation_open_memory(file.data(), file.size(), &options);
    } else {
        throw py::type_error("open() takes a path or a bytes-like object, not " +
                             std::string(Py_TYPE(source.ptr())->tp_name));
    }
    // Null leaves no animation to read an error from; pybind11 turns bad_alloc into MemoryError.
    if (!opened)
        throw std::bad_alloc();
    // Takes ownership before the status check, so that a failed open is freed when the error is
    // thrown.
    ZampyAnimation animation{ZampyHandle(opened, zam_animation_free)};
    if (zam_animation_status(opened) != ZAM_OK)
        ZampyRaiseOpenError(opened);
    return animation;
}

void ZampyBindAnimation(py::module_& module) {
    // No constructor is bound, so Python code gets these objects through frame_view alone.
    py::class_<ZampyFrameBuffer>(module, "_FrameBuffer", py::buffer_protocol())
        .def_buffer([](const ZampyFrameBuffer& frame) {
            // Rows are width bytes apart: for a 16x8 frame the shape is (8, 16), the strides are
            // (16, 1), and row 2, column 1 is byte 33. The const_cast satisfies the parameter
            // type; the final true marks the buffer read-only.
            return py::buffer_info(const_cast<uint8_t*>(frame.pixels), 1,
                                   py::format_descriptor<uint8_t>::format(), 2,
                                   {frame.height, frame.width}, {frame.width, py::ssize_t{1}},
                                   true);
        });

    py::class_<ZampyAnimation>(module, "Animation",
                               "An opened animation: every frame decoded as palette indices.")
        .def_property_readonly("width", &ZampyGet<zam_animation_width>)
        .def_property_readonly("height", &ZampyGet<zam_animation_height>)
        .def_property_readonly("bits_per_pixel", &ZampyGet<zam_animation_bits_per_pixel>,
                               "1, 2, 4 or 8")
        .def_property_readonly("frame_count", &ZampyGet<zam_animation_frame_count>)
        .def_property_readonly("colour_count", &ZampyGet<zam_animation_colour_count>,
                               "Palette entries a frame uses: 2, 4, 16 or 256")
        .def_property_readonly(
            "kind",
            [](const ZampyAnimation& a) { return zam_kind_name(zam_animation_kind(a.handle.get())); },
            "'zam1', 'zam2' or 'tav'")
        .def_property_readonly(
            "loop", [](const ZampyAnimation& a) { return zam_animation_loop(a.handle.get()) != 0; },
            "True when the animation repeats, False when it plays once and stops on frame 0")
        .def_property_readonly("palette", &ZampyPalette,
                               "(red, green, blue) for each of the colour_count entries")
        .def_property_readonly("durations_ms", &ZampyDurations,
                               "How long each frame shows, in ms (0: the frame is never left)")
        .def("frame", &ZampyFrameBytes, py::arg("index"),
             "Frame index as width * height bytes, one palette index a pixel, rows top first")
        .def("frame_view", &ZampyFrameView, py::arg("index"),
             "The same pixels as a read-only memoryview of shape (height, width), without a copy")
        .def("__len__", &ZampyGet<zam_animation_frame_count>)
        .def("__repr__", &ZampyRepr);
}
