#pragma once

#include "core/command.h"
#include "core/image.h"

namespace lumivex {

// The five image buffers of a session and the operations on them. Every command, the 3 x 3 ones
// included, reads SourceBitmap and leaves its result in OutputBitmap and ResultBitmap;
// SourceBitmap changes only by loading, the transfer and the recall.
class Workbench {
  public:
    Image SourceBitmap;     // the image to be processed (left view)
    Image ResultBitmap;     // the processed image (right view, what is saved)
    Image WorkBitmap;       // a copy of the source, left by the neighbourhood commands
    Image OutputBitmap;     // where a command writes
    Image PrimitiveBitmap;  // the image as it was opened

    // Makes the four other buffers copies of SourceBitmap.
    void InitialImages();

    // One full cycle of `command` on SourceBitmap; `threshold` is used by Command::Threshold.
    // A command that fails leaves all five buffers as they were.
    void run(Command command, int threshold = kDefaultThreshold);

    // The result becomes the image to be processed: SourceBitmap = ResultBitmap.
    void transferResult();

    // The image as opened becomes the image to be processed again: SourceBitmap = PrimitiveBitmap.
    void recallPrimitive();
};

}  // namespace lumivex
