#pragma once

#include "cli/command_line.h"

namespace lumivex::cli {

// Runs the batch; the exit status: 0 when every input was written, kExitFailure when any was not
// or the output folder cannot be made, kExitUsage when the outputs clash (nothing is done).
int runBatch(const CommandLine& line);

}  // namespace lumivex::cli
