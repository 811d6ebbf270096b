#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumivex {

// A mount point offered as a drive of the selection dialog.
struct MountedRoot {
    QString path;        // absolute, without a trailing "/" except for "/" itself
    QString volumeName;  // the label, or the device (the network name of a network share)
    QByteArray fileSystemType;
};

// A mounted file system as the system lists it.
struct MountedVolume {
    QString path;
    QByteArray fileSystemType;
    QString label;
    QByteArray device;
    bool isDirectory = true;
};

// The roots among `volumes`: mounts of real file systems, "/" first, the rest by path. Left out
// are kernel and runtime file systems (proc, sysfs, cgroup, devpts, tmpfs, ramfs and the like:
// their folders stay reachable from the root above them), mounts of single files, and every
// mount but the last of one path, which hides the others. "/" is always a root.
std::vector<MountedRoot> browsableRoots(const std::vector<MountedVolume>& volumes);

// browsableRoots of the file systems mounted now.
std::vector<MountedRoot> mountedRoots();

// The root that holds `path` (absolute and clean): the longest root path equal to it or above
// it, or "" when no root holds it.
QString rootHolding(const QString& path, const std::vector<MountedRoot>& roots);

// The total size in bytes of the file system at `root`, or nothing when it does not answer.
// The query never asks the user anything: an unreachable or unreadable root simply fails.
std::optional<std::uint64_t> totalBytes(const QString& root);

}  // namespace lumivex
