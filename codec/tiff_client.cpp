/*
 * Lets libtiff read and write through callbacks on a stdio stream or a memory sink instead of
 * opening files itself. A handle is filled with its source first and then opened, and from then on
 * each callback gets that source back as its handle argument. Errors that libtiff reports go to
 * the handle's messages, where close() looks to decide whether the whole write succeeded. Neither
 * the stream nor the sink is owned here, so both must outlive the handle.
 */
#include "codec/tiff_client.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#include "codec/memory_bound.h"

namespace lumivex {

// What the callbacks read from or write to: a stream of known size, or a memory sink.
struct TiffHandle::Source {
    std::FILE* stream = nullptr;
    // Set only for reading; a stream being written leaves it 0.
    std::uint64_t size = 0;
    TiffMemorySink* sink = nullptr;
};

namespace {

constexpr toff_t kFailedSeek = static_cast<toff_t>(-1);

int keepFirstError(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
    auto* messages = static_cast<TiffMessages*>(user);
    // One failure can set off several messages, so only the first is kept, cut to 511 characters.
    if (messages->firstError.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        messages->firstError = (module != nullptr && *module != '\0')
                                   ? std::string(module) + ": " + text
                                   : std::string(text);
    }
    return 1;  // handled: libtiff's own handlers print nothing
}

// Warnings are neither kept nor printed, so they cannot make close() report failure.
int dropWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// libtiff still sends a few messages past the handle's handlers, to the process-wide ones,
// which print to stderr by default: those print nothing either.
void silenceProcessWideHandlers() {
    // The handlers are state of the whole process, so they are set once even when several threads
    // open handles together.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

tmsize_t streamRead(thandle_t handle, void* data, tmsize_t size) {
    auto* source = static_cast<TiffHandle::Source*>(handle);
    return static_cast<tmsize_t>(
        std::fread(data, 1, static_cast<std::size_t>(size), source->stream));
}

tmsize_t streamWrite(thandle_t handle, void* data, tmsize_t size) {
    auto* source = static_cast<TiffHandle::Source*>(handle);
    return static_cast<tmsize_t>(
        std::fwrite(data, 1, static_cast<std::size_t>(size), source->stream));
}

toff_t streamSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffHandle::Source*>(handle);
    // toff_t is unsigned: a larger value would turn negative in the cast to off_t, so it is
    // refused before the stream moves.
    if (offset > static_cast<toff_t>(std::numeric_limits<off_t>::max())) {
        return kFailedSeek;
    }
    if (fseeko(source->stream, static_cast<off_t>(offset), whence) != 0) {
        return kFailedSeek;
    }
    // libtiff expects the new position, which fseeko does not return.
    const off_t position = ftello(source->stream);
    return position < 0 ? kFailedSeek : static_cast<toff_t>(position);
}

toff_t streamSize(thandle_t handle) {
    return static_cast<TiffHandle::Source*>(handle)->size;
}

tmsize_t sinkRead(thandle_t handle, void* data, tmsize_t size) {
    TiffMemorySink& sink = *static_cast<TiffHandle::Source*>(handle)->sink;
    // A seek may have left the position past the end, where the subtraction below would wrap. With
    // 10 bytes and position 8, a read of 4 gives 2.
    if (sink.position >= sink.bytes.size()) {
        return 0;
    }
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(size), sink.bytes.size() - sink.position);
    std::memcpy(data, &sink.bytes[sink.position], count);
    sink.position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t sinkWrite(thandle_t handle, void* data, tmsize_t size) {
    TiffMemorySink& sink = *static_cast<TiffHandle::Source*>(handle)->sink;
    const std::uint64_t end = sink.position + static_cast<std::uint64_t>(size);
    try {
        // Only a write past the end grows the sink: in 100 bytes, 4 written at position 4 end at 8
        // and overwrite in place, while 20 written at 100 make it 120.
        if (end > sink.bytes.size()) {
            sink.bytes.resize(end);
        }
    } catch (const std::bad_alloc&) {
        // The exception must not pass through libtiff's C code; -1 reports the failure, with the
        // position unmoved.
        return -1;
    }
    std::memcpy(&sink.bytes[sink.position], data, static_cast<std::size_t>(size));
    sink.position = end;
    return size;
}

toff_t sinkSeek(thandle_t handle, toff_t offset, int whence) {
    TiffMemorySink& sink = *static_cast<TiffHandle::Source*>(handle)->sink;
    const std::uint64_t base = whence == SEEK_SET   ? 0
                               : whence == SEEK_CUR ? sink.position
                                                    : sink.bytes.size();
    // A step back arrives as a wrapped unsigned offset, and the sum wraps back: position 10 plus
    // the offset for -4 gives 6. Seeking past the end adds no bytes until a write.
    sink.position = base + offset;
    return sink.position;
}

toff_t sinkSize(thandle_t handle) {
    return static_cast<TiffHandle::Source*>(handle)->sink->bytes.size();
}

int closeNothing(thandle_t) {
    return 0;  // the stream belongs to the caller
}

// Returning 0 says that nothing is mapped, so libtiff falls back on the read callback.
int mapNothing(thandle_t, void**, toff_t*) {
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

}  // namespace

// Both live on the heap because libtiff keeps their addresses, which must stay the same when the
// handle moves.
TiffHandle::TiffHandle()
    : messages_(std::make_unique<TiffMessages>()), source_(std::make_unique<Source>()) {}

TiffHandle::~TiffHandle() {
    // Closing may still write and report errors through the callbacks, so it happens here, before
    // the members are destroyed.
    if (tiff_ != nullptr) {
        TIFFClose(tiff_);
    }
}

TiffHandle::TiffHandle(TiffHandle&& other) noexcept
    : tiff_(std::exchange(other.tiff_, nullptr)),
      messages_(std::move(other.messages_)),
      source_(std::move(other.source_)) {}

namespace {

// Returns null when libtiff cannot open the source; the reason it reported is then in `messages`.
TIFF* openClient(const std::string& name, const char* mode, TiffHandle::Source* source,
                 TiffMessages* messages, bool toSink) {
    silenceProcessWideHandlers();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        throw std::bad_alloc();
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepFirstError, messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropWarning, nullptr);
    // No one allocation of libtiff's may go past the bound of a whole picture.
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        options, static_cast<tmsize_t>(std::min<std::uint64_t>(
                     pictureMemoryBound(), std::numeric_limits<tmsize_t>::max())));
    TIFF* tiff =
        toSink ? TIFFClientOpenExt(name.c_str(), mode, source, sinkRead, sinkWrite, sinkSeek,
                                   closeNothing, sinkSize, mapNothing, unmapNothing, options)
               : TIFFClientOpenExt(name.c_str(), mode, source, streamRead, streamWrite, streamSeek,
                                   closeNothing, streamSize, mapNothing, unmapNothing, options);
    // libtiff has copied what it needs from the options by now.
    TIFFOpenOptionsFree(options);
    return tiff;
}

}  // namespace

TiffHandle TiffHandle::reading(std::FILE* stream, std::uint64_t size, const std::string& name) {
    TiffHandle handle;
    // Filled before opening, as libtiff already calls back for the header while it opens.
    handle.source_->stream = stream;
    handle.source_->size = size;
    // "m": no memory mapping.
    handle.tiff_ = openClient(name, "rm", handle.source_.get(), handle.messages_.get(), false);
    return handle;
}

TiffHandle TiffHandle::writing(std::FILE* stream, const std::string& name) {
    TiffHandle handle;
    handle.source_->stream = stream;
    handle.tiff_ = openClient(name, "wm", handle.source_.get(), handle.messages_.get(), false);
    return handle;
}

TiffHandle TiffHandle::writing(TiffMemorySink& sink, const std::string& name) {
    TiffHandle handle;
    handle.source_->sink = &sink;
    handle.tiff_ = openClient(name, "wm", handle.source_.get(), handle.messages_.get(), true);
    return handle;
}

bool TiffHandle::close() {
    // Emptying tiff_ first keeps the destructor from closing again, and makes a second close(), or
    // one on a handle that failed to open, return false.
    TIFF* tiff = std::exchange(tiff_, nullptr);
    if (tiff == nullptr) {
        return false;
    }
    // TIFFClose returns nothing, so the flush is done apart to learn its outcome; firstError is
    // read after closing to catch errors reported there too.
    const bool flushed = TIFFFlush(tiff) == 1;
    TIFFClose(tiff);
    return flushed && messages_->firstError.empty();
}

}  // namespace lumivex
