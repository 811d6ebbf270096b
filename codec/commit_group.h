#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "codec/codec_error.h"

namespace lumivex {

// The folder part of `path` with its separator, or "" for a bare name.
std::string folderOf(const std::string& path);

// Opens `folder` ("" for the current one) to sync it: the descriptor, or -1 with errno set.
int openFolder(const std::string& folder);

// fsync of an open folder, which makes the renames in it durable: 0 or errno's reason. A file
// system that cannot sync folders (EINVAL) counts as done.
int syncFolder(int fd);

// A file that ReplacingFile has written and closed but not yet synced nor renamed into place.
struct PendingFile {
    std::string temporaryPath;
    std::string path;       // where it goes
    std::string shownPath;  // the target as the caller named it, for messages
};

// Makes many written files durable at once: one syncfs per file system for a whole group of
// files instead of one fsync each, and only then the renames and one fsync of each folder.
// Renaming a file before its data reach the disk could leave it empty under its final name after
// a crash; held back until the sync, a file is either whole under its name or a temporary one.
// Every member may be called from any thread.
class CommitGroup {
  public:
    // A group is committed once its oldest file has waited `delay`, when commitDue() is called.
    explicit CommitGroup(std::chrono::steady_clock::duration delay);
    ~CommitGroup();  // removes what was never committed
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    // While a Use lives, ReplacingFile::commit() on its thread hands its file to the group.
    class Use {
      public:
        explicit Use(CommitGroup& group);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

      private:
        CommitGroup* previous_;
    };

    // The group of this thread's Use, or null.
    static CommitGroup* current();

    // Takes `file` into the next group; false once the group is closed, as when a signal ends
    // the batch: the file is then not put in place.
    bool add(PendingFile file);

    // Commits the pending files if the oldest has waited long enough and no other thread is
    // committing, or all of them; returns the failures, each naming its file ("Cannot write
    // file" or "Cannot create file").
    std::vector<CodecError> commitDue();
    std::vector<CodecError> commitAll();

    // Commits everything pending and takes no more files.
    std::vector<CodecError> close();

    // How many files were renamed into place.
    std::size_t committed() const;

  private:
    std::vector<CodecError> commit(std::vector<PendingFile> files);

    const std::chrono::steady_clock::duration delay_;
    mutable std::mutex pendingMutex_;
    std::vector<PendingFile> pending_;
    std::chrono::steady_clock::time_point oldest_;
    std::map<std::string, int> folders_;  // open for the group's life, so syncfs reports errors
    bool closed_ = false;
    std::mutex commitMutex_;  // one commit at a time; close() waits for the one under way
    std::size_t committed_ = 0;
};

}  // namespace lumivex
