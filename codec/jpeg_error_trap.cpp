#include "codec/jpeg_error_trap.h"

#include <cerrno>

namespace lumivex {

namespace {

[[noreturn]] void jumpToTrap(j_common_ptr info) {
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    trap->errorNumber = errno;
    std::longjmp(trap->jump, 1);
}

// Warnings (a file that ends early, stray bytes between markers) do not stop decoding.
void ignoreMessage(j_common_ptr, int) {}

}  // namespace

jpeg_error_mgr* installJpegErrorTrap(JpegErrorTrap& trap) {
    jpeg_std_error(&trap.manager);
    trap.manager.error_exit = jumpToTrap;
    trap.manager.emit_message = ignoreMessage;
    trap.errorNumber = 0;
    return &trap.manager;
}

std::string jpegErrorText(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, text);
    return text;
}

}  // namespace lumivex
