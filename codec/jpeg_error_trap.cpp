#include "codec/jpeg_error_trap.h"

#include <cerrno>

namespace lumivex {

namespace {

[[noreturn]] void jumpToTrap(j_common_ptr info) {
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    trap->errorNumber = errno;
    std::longjmp(trap->jump, 1);
}

// Warnings (a file that ends early, stray bytes between markers) do not stop decoding; they are
// counted for the caller to judge. Trace messages (levels above 0) are dropped.
void keepWarning(j_common_ptr info, int level) {
    if (level >= 0) {
        return;
    }
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    if (trap->warnings++ == 0) {
        info->err->format_message(info, trap->firstWarning);
    }
    ++info->err->num_warnings;
}

}  // namespace

jpeg_error_mgr* installJpegErrorTrap(JpegErrorTrap& trap) {
    jpeg_std_error(&trap.manager);
    trap.manager.error_exit = jumpToTrap;
    trap.manager.emit_message = keepWarning;
    trap.errorNumber = 0;
    trap.warnings = 0;
    trap.firstWarning[0] = '\0';
    return &trap.manager;
}

std::string jpegErrorText(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, text);
    return text;
}

}  // namespace lumivex
