// How much work a JPEG file may ask for.
//
// libjpeg's work grows with the declared picture size and, for progressive and other multi-scan
// files, with the number of scans times the blocks each scan goes over; neither needs much data.
// A scan whose data ends early is padded with zeros (libjpeg warns and goes on, and so does
// Lumivex), and an arithmetic-coded scan of a uniform picture takes almost no bytes. So a file of
// a few kilobytes could otherwise ask for 1.4 billion pixels (djpeg takes 24 seconds and 8 GB
// for one) or for hundreds of scans over millions of blocks. Three bounds keep the work in
// proportion to the file:
//
// - Size: a picture of more than kFreePixels pixels needs at least one byte of file per
//   kPixelsPerByte pixels, checked with the header, before anything is allocated. Huffman
//   coding, which cameras and editors use, spends at least one bit on every 8 x 8 block in the
//   first scan, so a Huffman-coded file with the usual sampling stays below 512 pixels a byte (a
//   uniform gray picture, optimised, gives 256). Only arithmetic-coded pictures of almost one
//   colour go further, and those up to kFreePixels still load. A file cut short keeps libjpeg's
//   padding as long as it is not far smaller than its picture: a truncated photo still shows
//   what it has, as libjpeg would show it.
// - Scans: at most kMaxScans. Encoders write about ten; each further scan of a hostile file
//   costs a pass over the picture for a dozen bytes.
// - Scan work: all scans together may go over at most max(kFreeScanBlocks, kScanBlocksPerByte x
//   file bytes) blocks. The ten scans of libjpeg's progressive script need about 30 a byte even
//   for a uniform picture, and kFreeScanBlocks take libjpeg about a third of a second.
#include "codec/jpeg_work_bound.h"

#include <algorithm>
#include <limits>

namespace lumivex {

namespace {

constexpr std::uint64_t kFreePixels = std::uint64_t{1} << 24;
constexpr std::uint64_t kPixelsPerByte = 1024;
constexpr int kMaxScans = 500;
constexpr std::uint64_t kFreeScanBlocks = std::uint64_t{1} << 25;
constexpr std::uint64_t kScanBlocksPerByte = 256;

// Called by libjpeg before it reads each row of blocks of a multi-scan file and before each
// call for output rows. A single scan is read along with the output, whose work the picture's
// size already bounds, so only the reading of multi-scan files counts.
void monitorWork(j_common_ptr common) {
    auto* bound = reinterpret_cast<JpegWorkBound*>(common->progress);
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (!jpeg_has_multiple_scans(info) || jpeg_input_complete(info)) {
        return;
    }
    if (info->input_scan_number > kMaxScans) {
        bound->excess = JpegWorkExcess::TooManyScans;
    } else {
        for (int i = 0; i < info->comps_in_scan; ++i) {
            const jpeg_component_info* component = info->cur_comp_info[i];
            bound->blocksVisited += std::uint64_t{component->width_in_blocks} *
                                    static_cast<std::uint64_t>(component->v_samp_factor);
        }
        if (bound->blocksVisited > bound->blockBudget) {
            bound->excess = JpegWorkExcess::TooMuchScanWork;
        }
    }
    if (bound->excess != JpegWorkExcess::None) {
        (*common->err->error_exit)(common);  // the trap's jump: does not return
    }
}

}  // namespace

void checkJpegSizeFitsData(std::uint64_t width, std::uint64_t height, std::uint64_t fileBytes,
                           const std::string& path) {
    const std::uint64_t pixels = width * height;
    if (pixels <= kFreePixels || pixels / kPixelsPerByte <= fileBytes) {
        return;
    }
    const std::string shown = displayPath(path);
    throw CodecError("\"" + shown + "\" is too short for a JPEG picture of " +
                         std::to_string(width) + " x " + std::to_string(height) +
                         " pixels: " + std::to_string(fileBytes) +
                         " bytes, where a picture of more than " + std::to_string(kFreePixels) +
                         " pixels needs one byte per " + std::to_string(kPixelsPerByte) + " pixels",
                     shown);
}

void installJpegWorkBound(JpegWorkBound& bound, jpeg_decompress_struct& info,
                          std::uint64_t fileBytes) {
    bound.manager = {};
    bound.manager.progress_monitor = monitorWork;
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    bound.blockBudget = fileBytes > kLargest / kScanBlocksPerByte
                            ? kLargest
                            : std::max(kFreeScanBlocks, kScanBlocksPerByte * fileBytes);
    bound.fileBytes = fileBytes;
    bound.blocksVisited = 0;
    bound.excess = JpegWorkExcess::None;
    info.progress = &bound.manager;
}

CodecError jpegWorkError(const std::string& path, const JpegWorkBound& bound) {
    const std::string shown = displayPath(path);
    if (bound.excess == JpegWorkExcess::TooManyScans) {
        return CodecError("\"" + shown + "\" is a JPEG picture of more than " +
                              std::to_string(kMaxScans) + " scans; Lumivex reads at most " +
                              std::to_string(kMaxScans),
                          shown);
    }
    return CodecError("\"" + shown +
                          "\" is damaged: its scans go over the picture more often than a JPEG "
                          "file of " +
                          std::to_string(bound.fileBytes) + " bytes can need",
                      shown);
}

}  // namespace lumivex
