#include "core/workbench.h"

namespace lumivex {

void Workbench::InitialImages() {
    ResultBitmap = SourceBitmap;
    WorkBitmap = SourceBitmap;
    OutputBitmap = SourceBitmap;
    PrimitiveBitmap = SourceBitmap;
}

void Workbench::run(Command command, int threshold) {
    // Output and Result are both overwritten by the cycle, so their pixel store can take the
    // new result when no other buffer shares it. A command that fails has left it unused.
    const bool outputIsResult = OutputBitmap.sharesPixelsWith(ResultBitmap);
    if (outputIsResult) {
        OutputBitmap = Image();
    }
    Image result;
    try {
        result = apply(command, SourceBitmap, threshold, ResultBitmap);
    } catch (...) {
        if (outputIsResult) {
            OutputBitmap = ResultBitmap;
        }
        throw;
    }
    if (isNeighbourhood(command)) {
        WorkBitmap = SourceBitmap;
    }
    OutputBitmap = result;
    ResultBitmap = std::move(result);
}

void Workbench::transferResult() {
    SourceBitmap = ResultBitmap;
}

void Workbench::recallPrimitive() {
    SourceBitmap = PrimitiveBitmap;
}

}  // namespace lumivex
