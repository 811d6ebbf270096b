#pragma once

#include <cstddef>
#include <functional>

namespace lumivex {

// Runs work(top, bottom, band) over `rows` rows of `rowPixels` pixels each, split into bands of
// consecutive rows [top, bottom), each band on a thread of its own when the picture is large
// enough and the processors that this thread may use allow; band 0 runs on the calling thread.
// `work` must not throw. Returns the number of bands, at least 1 for rows > 0.
std::size_t bandCount(int rows, std::size_t rowPixels);
void forEachRowBand(int rows, std::size_t bands,
                    const std::function<void(int top, int bottom, std::size_t band)>& work);

}  // namespace lumivex
