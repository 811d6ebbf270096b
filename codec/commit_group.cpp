/*
 * Collects finished temporary files from many threads and puts them in place in batches. add()
 * queues a file and opens its folder once; commitDue(), commitAll() and close() take the whole
 * queue and pass it to commit(), which syncs the data, renames the files and then syncs the
 * folders, in that order. commitMutex_ is taken before pendingMutex_, and the latter is not held
 * during the slow disk work, so other threads can go on adding meanwhile.
 */
#include "codec/commit_group.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <utility>

#include "codec/temporary_files.h"

namespace lumivex {

namespace {

// One pointer for each thread, so a Use on one thread does not redirect the files written by
// another.
thread_local CommitGroup* currentGroup = nullptr;

void discard(const PendingFile& file) {
    unlink(file.temporaryPath.c_str());
    forgetTemporaryFile(file.temporaryPath);
}

// Syncs the file system of each folder once; the folders whose sync failed.
std::set<int> syncFileSystems(const std::set<int>& folders) {
    std::set<dev_t> synced;
    std::set<int> failed;
    for (const int fd : folders) {
        // A folder that could not be opened has no descriptor to sync through, so it counts as
        // failed and its files get an fsync each.
        if (fd < 0) {
            failed.insert(fd);
            continue;
        }
        struct stat status {};
        // Folders on the same device share one syncfs. Only successes are remembered, so after a
        // failure the next folder of that device tries again with its own descriptor.
        if (fstat(fd, &status) == 0 && synced.count(status.st_dev) != 0) {
            continue;
        }
        if (syncfs(fd) != 0) {
            failed.insert(fd);
        } else {
            synced.insert(status.st_dev);
        }
    }
    return failed;
}

// fsync of the closed file at `path`: 0 or errno's reason.
int syncFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // errno is saved before close(), which could overwrite it.
    const int result = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return result;
}

}  // namespace

std::string folderOf(const std::string& path) {
    // The slash stays in the result: "/a/b.png" gives "/a/" and "b.png" gives "". A file in the
    // root thus gives "/", distinct from the current folder.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int openFolder(const std::string& folder) {
    return open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int syncFolder(int fd) {
    return fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

CommitGroup::CommitGroup(std::chrono::steady_clock::duration delay) : delay_(delay) {}

// Takes no lock, so no other thread may still be using the group. Files still pending are deleted,
// not renamed; call close() first to keep them.
CommitGroup::~CommitGroup() {
    for (const PendingFile& file : pending_) {
        discard(file);
    }
    for (const auto& [folder, fd] : folders_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Remembers the group that was current before, so Uses can nest; they must end in reverse order
// and on the thread that made them.
CommitGroup::Use::Use(CommitGroup& group) : previous_(std::exchange(currentGroup, &group)) {}

CommitGroup::Use::~Use() {
    currentGroup = previous_;
}

CommitGroup* CommitGroup::current() {
    return currentGroup;
}

bool CommitGroup::add(PendingFile file) {
    const std::lock_guard lock(pendingMutex_);
    if (closed_) {
        return false;
    }
    const std::string folder = folderOf(file.path);
    if (folders_.count(folder) == 0) {
        // -1 for a folder that cannot be opened (one the user may write but not read): its
        // files are then synced one by one, and the folder not at all.
        folders_.emplace(folder, openFolder(folder));
    }
    // The clock starts with the first file of a batch. Taking the queue empties it, so the next
    // file added starts it anew.
    if (pending_.empty()) {
        oldest_ = std::chrono::steady_clock::now();
    }
    pending_.push_back(std::move(file));
    return true;
}

std::vector<CodecError> CommitGroup::commitDue() {
    // Gives up at once if another commit is running, so a thread that calls this between files is
    // not held up by the disk.
    const std::unique_lock commitLock(commitMutex_, std::try_to_lock);
    if (!commitLock.owns_lock()) {
        return {};  // another thread is committing
    }
    std::vector<PendingFile> files;
    {
        const std::lock_guard lock(pendingMutex_);
        if (pending_.empty() || std::chrono::steady_clock::now() - oldest_ < delay_) {
            return {};
        }
        // Swapping empties the queue under the lock; the block then releases pendingMutex_, which
        // commit() locks again itself and which is not recursive.
        files.swap(pending_);
    }
    return commit(std::move(files));
}

std::vector<CodecError> CommitGroup::commitAll() {
    const std::lock_guard commitLock(commitMutex_);
    std::vector<PendingFile> files;
    {
        const std::lock_guard lock(pendingMutex_);
        files.swap(pending_);
    }
    return commit(std::move(files));
}

std::vector<CodecError> CommitGroup::close() {
    const std::lock_guard commitLock(commitMutex_);
    std::vector<PendingFile> files;
    {
        const std::lock_guard lock(pendingMutex_);
        // Set under the same lock as the swap, so a file is either in this last batch or refused
        // by add(); none can slip in between.
        closed_ = true;
        files.swap(pending_);
    }
    return commit(std::move(files));
}

std::size_t CommitGroup::committed() const {
    const std::lock_guard lock(pendingMutex_);
    return committed_;
}

std::vector<CodecError> CommitGroup::commit(std::vector<PendingFile> files) {
    if (files.empty()) {
        return {};
    }
    std::map<std::string, int> folders;
    {
        const std::lock_guard lock(pendingMutex_);
        // Copied under the lock because add() may insert folders during the commit. The
        // descriptors stay valid, as only the destructor closes them, and at() below finds each
        // folder because add() records it before queueing the file.
        folders = folders_;
    }
    std::set<int> used;
    for (const PendingFile& file : files) {
        used.insert(folders.at(folderOf(file.path)));
    }
    // Must come before any rename, so that no final name points at data that has not reached the
    // disk.
    const std::set<int> unsynced = syncFileSystems(used);

    std::vector<CodecError> failures;
    std::set<int> renamedIn;
    std::vector<const PendingFile*> renamed;
    for (const PendingFile& file : files) {
        const int folder = folders.at(folderOf(file.path));
        // Where the file system could not be synced as a whole, the error belongs to the files
        // that have it.
        if (unsynced.count(folder) != 0) {
            if (const int reason = syncFile(file.temporaryPath); reason != 0) {
                failures.push_back(cannotWriteError(file.shownPath, reason));
                discard(file);
                continue;
            }
        }
        // Replaces an existing target in one step. Files go in the order they were added, so of
        // two with the same target the later one remains.
        if (std::rename(file.temporaryPath.c_str(), file.path.c_str()) != 0) {
            failures.push_back(cannotCreateError(file.shownPath, errno));
            discard(file);
            continue;
        }
        renamedIn.insert(folder);
        // Points into files, which is not changed from here on.
        renamed.push_back(&file);
    }
    std::map<int, int> folderFailures;  // folder descriptor to errno's reason
    for (const int folder : renamedIn) {
        // Without a descriptor the folder cannot be synced; its files still count as committed.
        if (folder < 0) {
            continue;
        }
        if (const int reason = syncFolder(folder); reason != 0) {
            folderFailures.emplace(folder, reason);
        }
    }
    std::size_t done = 0;
    for (const PendingFile* file : renamed) {
        forgetTemporaryFile(file->temporaryPath);
        const auto failure = folderFailures.find(folders.at(folderOf(file->path)));
        // The file already has its final name and stays there, but it is reported as failed and
        // not counted, since the rename may not survive a crash.
        if (failure != folderFailures.end()) {
            failures.push_back(cannotWriteError(file->shownPath, failure->second));
        } else {
            ++done;
        }
    }
    const std::lock_guard lock(pendingMutex_);
    committed_ += done;
    return failures;
}

}  // namespace lumivex
