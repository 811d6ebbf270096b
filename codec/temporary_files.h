#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace lumivex {

// The temporary files of this process that are neither renamed into place nor removed yet, kept
// so that a terminating signal removes them instead of leaving them beside the outputs.

// Creates `path` exclusively (O_EXCL) with `mode` and records it: the open descriptor, or -1
// with errno set. Waits forever once removeTemporaryFiles() has run, as the process is ending.
int createTemporaryFile(const std::string& path, mode_t mode);

// Drops `path` from the record once it is renamed into place or removed.
void forgetTemporaryFile(const std::string& path);

// Removes every recorded file, for good: no temporary file can be made afterwards.
void removeTemporaryFiles();

// Handles SIGINT, SIGTERM and SIGHUP in a thread of their own. On the first of them it calls
// `lastWords(signal)`, which may end the process itself; when it returns (or there is none),
// the temporary files are removed and the process dies by the signal, as if unhandled. Call it
// before any other thread starts: the signals are blocked in the calling thread and so in every
// thread started from it, which is what keeps the handling out of async-signal context.
void handleTerminatingSignals(std::function<void(int)> lastWords = {});

// For tests that interrupt a write half way: the `ordinal`-th temporary file made from now on
// (1 for the next) stops the process with SIGSTOP once it exists, and the thread that made it
// then waits for good, so that a signal sent before SIGCONT finds the file still open.
void stopAtTemporaryFile(unsigned ordinal);

}  // namespace lumivex
