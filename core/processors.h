#pragma once

namespace lumivex {

// The processors this process may keep busy at once: those of its affinity mask, fewer where a
// cgroup's CPU quota allows less; at least 1.
int availableProcessors();

}  // namespace lumivex
