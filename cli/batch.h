#pragma once

#include "cli/command_line.h"

namespace lumivex::cli {

// A batch exit status: 0 every input written, 1 some failed, 2 the outputs clash.
int runBatch(const CommandLine& line);

}  // namespace lumivex::cli
