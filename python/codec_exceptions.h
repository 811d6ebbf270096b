#pragma once

#include "codec/codec_error.h"

namespace lumivex::python {

// The Python exception kind of a codec failure, by the codec's own texts (codec/codec_error.h):
// a file that cannot be opened, created or written is an OSError, a picture beyond the memory
// bound a MemoryError, and every other failure (not a picture, damaged, cut short, a form that
// is not read) a ValueError. Sets the Python error; the caller then throws
// pybind11::error_already_set.
void setPythonError(const CodecError& error);

}  // namespace lumivex::python
