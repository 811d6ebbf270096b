#pragma once

#include <cstdint>
#include <string>

#include "codec/codec_error.h"
#include "codec/jpeg_error_trap.h"

namespace lumivex {

// Bounds on the work one JPEG file may ask of libjpeg, so that a small hostile file cannot hold
// the reader for seconds. jpeg_work_bound.cpp gives the numbers and the reasons for them.

// Throws a CodecError naming `path` when a width x height picture is larger than `fileBytes`
// bytes of JPEG data can describe. For the header step, before anything is allocated.
void checkJpegSizeFitsData(std::uint64_t width, std::uint64_t height, std::uint64_t fileBytes,
                           const std::string& path);

enum class JpegWorkExcess { None, TooManyScans, TooMuchScanWork };

// libjpeg's progress monitor for one decompressor: counts the scans and the blocks they go over
// and, past a bound, ends the decoding through the decompressor's error trap.
struct JpegWorkBound {
    jpeg_progress_mgr manager;  // first: libjpeg's progress pointer points at the whole bound
    std::uint64_t fileBytes;
    std::uint64_t blockBudget;
    std::uint64_t blocksVisited;
    JpegWorkExcess excess;
};

// Installs `bound` as the progress monitor of `info`, whose file has `fileBytes` bytes. `info`
// must use a JpegErrorTrap.
void installJpegWorkBound(JpegWorkBound& bound, jpeg_decompress_struct& info,
                          std::uint64_t fileBytes);

// The failure for a decoding that `bound` ended.
CodecError jpegWorkError(const std::string& path, const JpegWorkBound& bound);

}  // namespace lumivex
