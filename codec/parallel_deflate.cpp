/*
 * Compresses rows into one zlib stream and hands its bytes to a sink in order. Rows that fit one
 * band go through a single deflater on the calling thread. For more, where at least one thread
 * starts, workers compress bands as bare deflate blocks while the calling thread writes the zlib
 * header, the bands and a checksum combined from theirs. Workers and writer share BandPipeline's
 * state under one mutex. The row source is then called from several threads at once and asked for
 * some rows twice, so it must give the same bytes each time.
 */
#include "codec/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace lumivex {

namespace {

constexpr std::size_t kWindowBytes = 32768;
// A band's rows hold about this many bytes: small enough that a few bands keep every thread
// busy and bound the memory, large enough that priming each band's window costs little.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;
// zlib counts its input in uInt.
constexpr std::size_t kLargestFeed = std::size_t{1} << 30;

using Bytes = std::vector<std::uint8_t>;

// Owns one zlib compression stream; prime, if used, comes before the first pump, and the pump with
// Z_FINISH comes last.
class Deflater {
  public:
    // windowBits 15 for a zlib stream, -15 for bare deflate blocks.
    Deflater(DeflateSettings settings, int windowBits) {
        const int code =
            deflateInit2(&stream_, settings.level, Z_DEFLATED, windowBits, 8, settings.strategy);
        if (code == Z_MEM_ERROR) {
            throw std::bad_alloc();
        }
        if (code != Z_OK) {
            throw std::invalid_argument("deflateRows: zlib refuses the settings");
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() { deflateEnd(&stream_); }

    void prime(std::span<const std::uint8_t> dictionary) {
        deflateSetDictionary(&stream_, dictionary.data(), static_cast<uInt>(dictionary.size()));
    }

    // Runs `input` through with `flush` (Z_NO_FLUSH, Z_FULL_FLUSH or Z_FINISH), appending what
    // comes out to `out`.
    void pump(std::span<const std::uint8_t> input, int flush, Bytes& out) {
        do {
            const std::size_t feed = std::min(input.size(), kLargestFeed);
            stream_.next_in = const_cast<Bytef*>(input.data());
            stream_.avail_in = static_cast<uInt>(feed);
            input = input.subspan(feed);
            // Only the last piece carries the flush: 2.5 GiB go in as 1, 1 and 0.5 GiB, the first
            // two with Z_NO_FLUSH.
            const int step = input.empty() ? flush : Z_NO_FLUSH;
            // A full output buffer may mean that more is pending, so deflate is called again with
            // the same flush until it leaves room. Z_BUF_ERROR, which a call with nothing left to
            // do returns, is therefore not treated as a failure.
            do {
                const std::size_t had = out.size();
                const std::size_t room = std::min<std::size_t>(
                    kLargestFeed, std::max<std::size_t>(deflateBound(&stream_, stream_.avail_in),
                                                        std::size_t{1} << 16));
                out.resize(had + room);
                stream_.next_out = out.data() + had;
                stream_.avail_out = static_cast<uInt>(room);
                const int code = deflate(&stream_, step);
                out.resize(had + room - stream_.avail_out);
                if (code == Z_STREAM_ERROR) {
                    throw std::logic_error("deflateRows: zlib stream error");
                }
            } while (stream_.avail_out == 0);
        } while (!input.empty());
    }

  private:
    // Value-initialized: null zalloc, zfree and opaque make zlib use its own allocator.
    z_stream stream_{};
};

// A split of the rows in which the last band may be short: 1000 rows at 262 a band make 4 bands,
// the last of 214.
struct Bands {
    std::size_t rowCount;
    std::size_t rowBytes;
    std::size_t rowsPerBand;
    std::size_t count() const { return (rowCount + rowsPerBand - 1) / rowsPerBand; }
};

// Writes the whole stream with one deflater, which adds the zlib header and checksum itself and
// keeps its window from band to band.
void deflateSerially(const Bands& bands, const RowSource& rows, DeflateSettings settings,
                     const StreamSink& sink) {
    Deflater deflater(settings, 15);
    Bytes band(std::min(bands.rowsPerBand, bands.rowCount) * bands.rowBytes);
    Bytes out;
    // No rows still make a complete zlib stream; the loop below does not run then.
    if (bands.rowCount == 0) {
        deflater.pump({}, Z_FINISH, out);
        sink(out);
    }
    for (std::size_t first = 0; first < bands.rowCount; first += bands.rowsPerBand) {
        const std::size_t count = std::min(bands.rowsPerBand, bands.rowCount - first);
        rows(first, count, band.data());
        deflater.pump(std::span(band).first(count * bands.rowBytes),
                      first + count == bands.rowCount ? Z_FINISH : Z_NO_FLUSH, out);
        if (!out.empty()) {
            sink(out);
            out.clear();
        }
    }
}

struct CompressedBand {
    Bytes bytes;
    uLong adler = 0;
    std::size_t length = 0;
    bool done = false;
};

// One band's deflate blocks: the rows before it are made again to prime the window, so that no
// band waits for another.
CompressedBand compressBand(const Bands& bands, std::size_t index, const RowSource& rows,
                            DeflateSettings settings) {
    const std::size_t first = index * bands.rowsPerBand;
    const std::size_t count = std::min(bands.rowsPerBand, bands.rowCount - first);
    // Enough whole rows to fill the window, or all there are: rows of 10000 bytes take 4, and the
    // last 32768 of their 40000 bytes prime it. Band 0 has none before it.
    const std::size_t before =
        std::min(first, (kWindowBytes + bands.rowBytes - 1) / bands.rowBytes);
    Bytes made((before + count) * bands.rowBytes);
    rows(first - before, before + count, made.data());
    const std::span<const std::uint8_t> all(made);
    const std::span<const std::uint8_t> own = all.subspan(before * bands.rowBytes);
    const std::size_t primed = std::min(kWindowBytes, before * bands.rowBytes);

    Deflater deflater(settings, -15);
    if (primed != 0) {
        deflater.prime(all.subspan(before * bands.rowBytes - primed, primed));
    }
    CompressedBand band;
    band.bytes.reserve(own.size() / 2);
    const bool last = first + count == bands.rowCount;
    // Z_FULL_FLUSH ends the blocks on a byte boundary without marking one as final, so the next
    // band's bytes can follow directly; only the last band ends the deflate data.
    deflater.pump(own, last ? Z_FINISH : Z_FULL_FLUSH, band.bytes);
    // Bare deflate carries no checksum, so the band's own is kept here, from Adler-32's start
    // value 1 and without the priming rows.
    band.adler = 1;
    for (std::size_t at = 0; at < own.size(); at += kLargestFeed) {
        const std::size_t piece = std::min(kLargestFeed, own.size() - at);
        band.adler = adler32(band.adler, own.data() + at, static_cast<uInt>(piece));
    }
    band.length = own.size();
    return band;
}

// The two bytes of a zlib stream's header, as zlib writes them for `level`.
std::array<std::uint8_t, 2> zlibHeader(DeflateSettings settings) {
    const unsigned levelFlags = settings.strategy >= Z_HUFFMAN_ONLY || settings.level < 2 ? 0
                                : settings.level < 6                                      ? 1
                                : settings.level == 6                                     ? 2
                                                                                          : 3;
    // The two bytes, read as one big-endian number, must be a multiple of 31: level 6 with the
    // default strategy gives 0x7880, remainder 3, so 28 is added and the result is 0x789C.
    unsigned header = (Z_DEFLATED + (7u << 4)) << 8 | levelFlags << 6;
    header += 31 - header % 31;
    return {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header)};
}

// Shares the bands out to workers and puts their results back in order. It holds references to the
// bands and the row source, which must outlive it.
class BandPipeline {
  public:
    BandPipeline(const Bands& bands, const RowSource& rows, DeflateSettings settings,
                 std::size_t ahead)
        : bands_(bands), rows_(rows), settings_(settings), ahead_(ahead), done_(bands.count()) {}

    // Each worker takes the next band while fewer than `ahead` wait to be written.
    void work() {
        std::unique_lock lock(mutex_);
        while (!stop_ && next_ < done_.size()) {
            // Bounds the bands kept in memory: with 8 ahead and 3 written, band 11 is not started
            // until a fourth is written.
            if (next_ >= written_ + ahead_) {
                changed_.wait(lock);
                continue;
            }
            const std::size_t index = next_++;
            lock.unlock();
            try {
                CompressedBand band = compressBand(bands_, index, rows_, settings_);
                lock.lock();
                done_[index] = std::move(band);
                done_[index].done = true;
            } catch (...) {
                lock.lock();
                // The first failure is the one kept; stop_ ends the other workers after their
                // current band and releases the writer from its wait.
                if (!failure_) {
                    failure_ = std::current_exception();
                }
                stop_ = true;
            }
            changed_.notify_all();
        }
    }

    // Hands each band to `sink` in order; false when a worker failed.
    void write(const StreamSink& sink) {
        uLong adler = 1;
        for (std::size_t index = 0; index < done_.size(); ++index) {
            CompressedBand band;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || done_[index].done; });
                // Bands finished before a stop are still written; the first unfinished one ends
                // the writing, so no trailer follows a failure.
                if (!done_[index].done) {
                    return;
                }
                band = std::move(done_[index]);
                done_[index] = CompressedBand{};
            }
            sink(band.bytes);
            adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
            {
                const std::lock_guard lock(mutex_);
                // Counted only after the sink has taken the band, which lets one more band be
                // started.
                ++written_;
            }
            changed_.notify_all();
        }
        const std::uint8_t trailer[4] = {
            static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
            static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
        sink(trailer);
    }

    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
    }

    // Reads failure_ without the lock, so call it after write, which returns early only once it
    // has seen, under the mutex, the stop_ that was set together with the failure.
    void rethrowFailure() {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

  private:
    const Bands& bands_;
    const RowSource& rows_;
    const DeflateSettings settings_;
    const std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CompressedBand> done_;
    std::size_t next_ = 0;
    std::size_t written_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
};

void deflateInParallel(const Bands& bands, const RowSource& rows, DeflateSettings settings,
                       unsigned threads, const StreamSink& sink) {
    BandPipeline pipeline(bands, rows, settings, 2 * std::size_t{threads});
    std::vector<std::thread> workers;
    // Declared after the pipeline and the workers, so its destructor runs before theirs, also when
    // the sink throws; destroying a joinable std::thread would end the program.
    struct Join {
        BandPipeline& pipeline;
        std::vector<std::thread>& workers;
        ~Join() {
            pipeline.stop();
            for (std::thread& worker : workers) {
                worker.join();
            }
        }
    } join{pipeline, workers};
    for (unsigned i = 0; i < threads; ++i) {
        try {
            workers.emplace_back([&pipeline] { pipeline.work(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    if (workers.empty()) {
        deflateSerially(bands, rows, settings, sink);
        return;
    }
    sink(zlibHeader(settings));
    pipeline.write(sink);
    pipeline.rethrowFailure();
}

}  // namespace

void deflateRows(std::size_t rowCount, std::size_t rowBytes, const RowSource& rows,
                 DeflateSettings settings, unsigned threads, const StreamSink& sink) {
    // Rows of 4000 bytes go 262 to a band; a row longer than kBandBytes makes a band of its own.
    const Bands bands{rowCount, rowBytes,
                      std::max<std::size_t>(1, kBandBytes / std::max<std::size_t>(1, rowBytes))};
    // Rows of more than one band are always compressed band by band, on one thread or many, so
    // that the bytes of a file depend on its picture alone, not on the processors at hand.
    if (bands.count() <= 1) {
        deflateSerially(bands, rows, settings, sink);
    } else {
        // At least one worker, and no more than there are bands: 16 threads for 4 bands become 4.
        const std::size_t useful = std::clamp<std::size_t>(threads, 1, bands.count());
        deflateInParallel(bands, rows, settings, static_cast<unsigned>(useful), sink);
    }
}

}  // namespace lumivex
