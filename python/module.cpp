// The compiled module lumivex._lumivex: the workbench's commands on NumPy arrays, and reading
// and writing picture files through the codec. The package lumivex re-exports it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/picture_files.h"
#include "codec/codec_error.h"
#include "codec/file_extension.h"
#include "codec/picture_formats.h"
#include "core/command.h"
#include "core/image.h"
#include "core/version.h"
#include "python/array_commands.h"
#include "python/codec_exceptions.h"

namespace py = pybind11;

namespace lumivex::python {

namespace {

using ByteArray = py::array_t<std::uint8_t>;

std::string shapeText(const py::array& array) {
    std::string text = "(";
    for (py::ssize_t axis = 0; axis < array.ndim(); ++axis) {
        text += (axis == 0 ? "" : ", ") + std::to_string(array.shape(axis));
    }
    return text + (array.ndim() == 1 ? ",)" : ")");
}

// `object` as a picture array, or TypeError/ValueError naming what it is instead. Nothing is
// converted: a list, another dtype or another shape is refused.
py::array pictureArray(const py::handle& object, const char* name) {
    if (!py::isinstance<py::array>(object)) {
        throw py::type_error(std::string(name) + " must be a NumPy array of dtype uint8, got " +
                             std::string(py::str(py::type::handle_of(object).attr("__name__"))));
    }
    auto array = py::reinterpret_borrow<py::array>(object);
    if (!py::isinstance<ByteArray>(array)) {
        throw py::type_error(std::string(name) + " must have dtype uint8, got " +
                             std::string(py::str(array.dtype())));
    }
    const bool colour = array.ndim() == 3 && array.shape(2) == 3;
    if (!colour && array.ndim() != 2) {
        throw py::value_error(std::string(name) +
                              " must have shape (H, W, 3) for colour or (H, W) for gray, got " +
                              shapeText(array));
    }
    if (array.shape(0) > INT_MAX || array.shape(1) > INT_MAX / 3) {
        throw py::value_error(std::string(name) + " of shape " + shapeText(array) +
                              " is larger than any picture Lumivex works on");
    }
    return array;
}

PixelLayout layoutOf(const py::array& array, std::uint8_t* data) {
    PixelLayout layout;
    layout.data = data;
    layout.height = static_cast<int>(array.shape(0));
    layout.width = static_cast<int>(array.shape(1));
    layout.gray = array.ndim() == 2;
    layout.rowStride = array.strides(0);
    layout.pixelStride = array.strides(1);
    layout.channelStride = layout.gray ? 0 : array.strides(2);
    return layout;
}

PixelLayout sourceLayout(const py::array& array) {
    // Only read: the const is cast away to share one layout type with targets.
    return layoutOf(array, static_cast<std::uint8_t*>(const_cast<void*>(array.data())));
}

ChannelOrder channelOrder(const std::string& channels) {
    if (channels == "rgb") {
        return ChannelOrder::Rgb;
    }
    if (channels == "bgr") {
        return ChannelOrder::Bgr;
    }
    throw py::value_error("channels must be \"rgb\" or \"bgr\", got \"" + channels + "\"");
}

std::vector<py::ssize_t> shapeOf(const py::array& array) {
    return {array.shape(), array.shape() + array.ndim()};
}

// The array `out=` names, checked against the input's shape.
py::array targetArray(const py::handle& out, const py::array& source) {
    py::array target = pictureArray(out, "out");
    if (shapeOf(target) != shapeOf(source)) {
        throw py::value_error("out must have the input's shape " + shapeText(source) + ", got " +
                              shapeText(target));
    }
    if (!target.writeable()) {
        throw py::value_error("out is read-only");
    }
    return target;
}

// A new array for a result of `shape`. Colour pixels live in a core image, whose store starts
// on a huge-page boundary and asks for huge pages: the first touch of a large result then costs
// a fraction of NumPy's own allocation's page faults, and its rows suit streamed stores.
py::array newPictureArray(const std::vector<py::ssize_t>& shape) {
    if (shape.size() != 3 || shape[0] == 0 || shape[1] == 0) {
        return ByteArray(shape);
    }
    auto image = std::make_unique<Image>(
        Image::uninitialized(static_cast<int>(shape[1]), static_cast<int>(shape[0])));
    std::uint8_t* pixels = image->mutableRow(0);
    const py::capsule owner(image.get(), [](void* store) { delete static_cast<Image*>(store); });
    image.release();
    const std::vector<py::ssize_t> strides{shape[1] * 3, 3, 1};
    return ByteArray(shape, strides, pixels, owner);
}

py::object runOn(Command command, int threshold, const py::object& img, const std::string& channels,
                 const py::object& out) {
    const py::array source = pictureArray(img, "img");
    const ChannelOrder order = channelOrder(channels);
    if (command == Command::Threshold && (threshold < 0 || threshold > 255)) {
        throw py::value_error("t must be a whole number from 0 to 255, got " +
                              std::to_string(threshold));
    }
    const PixelLayout in = sourceLayout(source);
    py::array target;
    py::array result;
    if (out.is_none()) {
        result = newPictureArray(shapeOf(source));
        target = result;
    } else {
        result = targetArray(out, source);
        const PixelLayout given =
            layoutOf(result, static_cast<std::uint8_t*>(result.mutable_data()));
        // A target that shares bytes with the source would be read after it is written: the
        // result is made apart and copied in.
        target = mayShareBytes(in, given) ? newPictureArray(shapeOf(source)) : result;
    }
    const PixelLayout written = layoutOf(target, static_cast<std::uint8_t*>(target.mutable_data()));
    {
        py::gil_scoped_release release;
        runCommand(command, threshold, in, order, written);
    }
    if (!target.is(result)) {
        result[py::ellipsis()] = target;
    }
    return result;
}

// The codec's failures as Python's exceptions, with the GIL held again.
template <class Work>
auto throughCodec(Work work) {
    try {
        py::gil_scoped_release release;
        return work();
    } catch (const CodecError& error) {
        setPythonError(error);
        throw py::error_already_set();
    }
}

py::array readPicture(const std::filesystem::path& path, const std::string& channels) {
    const ChannelOrder order = channelOrder(channels);
    // As the tool reads it: a picture its decoder went on with past damage, and one without
    // pixels, are failures.
    const Image image = throughCodec([&] { return cli::readInput(path.string()).image; });
    py::array result = newPictureArray({static_cast<py::ssize_t>(image.height()),
                                        static_cast<py::ssize_t>(image.width()), py::ssize_t{3}});
    const PixelLayout target = layoutOf(result, static_cast<std::uint8_t*>(result.mutable_data()));
    {
        py::gil_scoped_release release;
        PixelLayout decoded;
        decoded.data = const_cast<std::uint8_t*>(image.empty() ? nullptr : image.row(0));
        decoded.width = image.width();
        decoded.height = image.height();
        decoded.rowStride = image.stride();
        decoded.pixelStride = Image::kBytesPerPixel;
        decoded.channelStride = 1;
        SourceRows rows(decoded, order == ChannelOrder::Rgb);
        for (int y = 0; y < image.height(); ++y) {
            std::memcpy(target.data + y * target.rowStride, rows.row(y), image.rowBytes());
        }
    }
    return result;
}

void writeArray(const std::filesystem::path& path, const py::object& img,
                const std::string& channels) {
    const py::array source = pictureArray(img, "img");
    const ChannelOrder order = channelOrder(channels);
    const std::string name = path.string();
    const std::optional<PictureFormat> format = writeFormatForName(name);
    if (!format) {
        throw py::value_error("cannot tell the format of \"" + name +
                              "\": the name must end in .bmp, .jpg, .png, .tif, .tiff, .ppm or "
                              ".pnm");
    }
    const PixelLayout in = sourceLayout(source);
    if (in.width == 0 || in.height == 0) {
        throw py::value_error("img of shape " + shapeText(source) +
                              " holds no pixels; no file was written");
    }
    throughCodec([&] {
        // The writers read the core's image: the array is copied into one, blue first.
        Image image = Image::uninitialized(in.width, in.height);
        SourceRows rows(in, order == ChannelOrder::Rgb);
        for (int y = 0; y < in.height; ++y) {
            std::memcpy(image.mutableRow(y), rows.row(y), image.rowBytes());
        }
        lumivex::writePicture(image, *format, name);
    });
}

int otsu(const py::object& img, const std::string& channels) {
    const py::array source = pictureArray(img, "img");
    const ChannelOrder order = channelOrder(channels);
    const PixelLayout in = sourceLayout(source);
    std::optional<int> threshold;
    {
        py::gil_scoped_release release;
        threshold = otsuOf(in, order);
    }
    if (!threshold) {
        throw py::value_error("img of shape " + shapeText(source) +
                              " has fewer than two gray levels: no threshold separates it");
    }
    return *threshold;
}

// The batch tool's output name for `input`: DIR/<stem>.<ext> in `format` or the input's own;
// None when the input's extension names no format (reading it then fails).
std::optional<std::string> batchOutput(const std::string& input, const std::string& outDir,
                                       const std::optional<std::string>& format) {
    std::optional<PictureFormat> chosen;
    if (format) {
        chosen = formatNamed(*format);
        if (!chosen) {
            throw py::value_error("unknown format \"" + *format + "\": bmp, jpg, png, tif or ppm");
        }
    } else {
        chosen = readFormatForName(input);
    }
    if (!chosen) {
        return std::nullopt;
    }
    const std::string name = std::filesystem::path(input).filename().string();
    std::string stem = name.substr(0, name.size() - fileExtension(name).size());
    if (stem.empty()) {
        stem = name;
    }
    return (std::filesystem::path(outDir) / (stem + "." + std::string(formatName(*chosen))))
        .string();
}

}  // namespace

}  // namespace lumivex::python

// The package lumivex wraps these in functions with signatures and documentation.
PYBIND11_MODULE(_lumivex, module) {
    using namespace lumivex;
    using namespace lumivex::python;
    module.doc() = "The compiled part of the package lumivex; use lumivex itself.";
    module.attr("__version__") = std::string(kVersion);
    // Every command as run(name, img, t, channels, out), so that the package's functions add
    // only one call.
    module.def("run", [](const std::string& name, const py::object& img, int t,
                         const std::string& channels, const py::object& out) {
        const std::optional<Command> command = commandFromName(name);
        if (!command) {
            throw py::value_error("unknown operation \"" + name + "\"");
        }
        return runOn(*command, t, img, channels, out);
    });
    // The commands' names in the table's order, and those of the 3 x 3 ones, for lumivex.dask.
    py::list commands;
    py::list neighbourhood;
    for (Command command : allCommands()) {
        commands.append(std::string(commandName(command)));
        if (isNeighbourhood(command)) {
            neighbourhood.append(std::string(commandName(command)));
        }
    }
    module.attr("commands") = py::tuple(commands);
    module.attr("neighbourhood_commands") = py::tuple(neighbourhood);
    module.def("otsu", &otsu);
    module.def("read", &readPicture);
    module.def("write", &writeArray);
    module.def("batch_output", &batchOutput);
}
