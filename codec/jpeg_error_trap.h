#pragma once

// libjpeg is C: its errors must not leave it as C++ exceptions. Its error_exit hook jumps back
// to the setjmp of a small C-style function instead, which returns false; the C++ caller throws
// only after that, when every libjpeg frame is gone.

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <string>

#include <jpeglib.h>

namespace lumivex {

struct JpegErrorTrap {
    jpeg_error_mgr manager;  // first: libjpeg's err pointer points at the whole trap
    std::jmp_buf jump;
    int errorNumber;  // errno when libjpeg raised the error, for a failed write
    long warnings;    // libjpeg goes on after a warning (a file that ends early, say)
    char firstWarning[JMSG_LENGTH_MAX];
};

// Routes libjpeg's errors to trap.jump and keeps its warnings in the trap, the first one's text
// included; returns the manager to put in the libjpeg object's err field.
jpeg_error_mgr* installJpegErrorTrap(JpegErrorTrap& trap);

// libjpeg's text for the error it raised last.
std::string jpegErrorText(j_common_ptr info);

}  // namespace lumivex
