#include "python/codec_exceptions.h"

#include <Python.h>

#include <array>
#include <cstring>
#include <string_view>

#include "cli/picture_files.h"

namespace lumivex::python {

namespace {

constexpr std::array<std::string_view, 4> kFileFailures{
    "Cannot open file ",
    "Cannot create file ",
    "Cannot write file ",
    "Cannot write to the output stream",
};
constexpr std::string_view kOutOfMemory = "Out of memory: ";

PyObject* exceptionKind(const CodecError& error) {
    const std::string_view message = error.what();
    if (message.starts_with(kOutOfMemory)) {
        return PyExc_MemoryError;
    }
    for (const std::string_view prefix : kFileFailures) {
        if (message.starts_with(prefix)) {
            return PyExc_OSError;
        }
    }
    return PyExc_ValueError;
}

// The system's error number behind a file failure, whose message ends in its strerror text, or
// 0: with it, Python picks FileNotFoundError, PermissionError and so on.
int errorNumberOf(std::string_view message) {
    for (int number = 1; number < 256; ++number) {
        const std::string_view reason = std::strerror(number);
        if (message.size() > reason.size() && message.ends_with(reason) &&
            message.substr(0, message.size() - reason.size()).ends_with(". ")) {
            return number;
        }
    }
    return 0;
}

}  // namespace

void setPythonError(const CodecError& error) {
    PyObject* kind = exceptionKind(error);
    // The line lumivex-cli prints for the same failure.
    const std::string message = cli::describe(error);
    const int number = kind == PyExc_OSError ? errorNumberOf(error.what()) : 0;
    if (number == 0) {
        PyErr_SetString(kind, message.c_str());
        return;
    }
    PyObject* arguments = Py_BuildValue("(is)", number, message.c_str());
    if (arguments != nullptr) {
        PyErr_SetObject(kind, arguments);
        Py_DECREF(arguments);
    }
}

}  // namespace lumivex::python
